#include "native/src/client/http.h"

#include <curl/curl.h>

#include <chrono>
#include <mutex>

#include "core/base/version.h"
#include "core/text/symbol_text.h"

namespace kova::client {
namespace http_detail {

std::mutex& ca_mutex() {
  static std::mutex m;
  return m;
}
std::string& ca_path() {
  static std::string p;
  return p;
}

void global_init_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

constexpr char lower_ascii(char c) { return ascii_lower(c); }

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
  return true;
}

struct Exchange {
  std::string body;
  std::vector<HttpHeader> headers;
  uint64_t limit = 0;
  bool over_limit = false;
};

size_t on_body(char* data, size_t size, size_t n, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  const size_t len = size * n;
  if (ex->limit != 0) {
    const uint64_t room = ex->limit - std::min<uint64_t>(ex->limit, ex->body.size());
    if (len > room) {
      ex->body.append(data, static_cast<size_t>(room));
      ex->over_limit = true;
      return 0;  // ends the transfer
    }
  }
  ex->body.append(data, len);
  return len;
}

std::string_view trim_line(std::string_view s) {
  while (!s.empty() &&
         (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

size_t on_header(char* data, size_t size, size_t n, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  const size_t len = size * n;
  std::string_view line(data, len);
  if (line.starts_with("HTTP/")) {
    ex->headers.clear();  // an interim answer (100 Continue) or a new one
    return len;
  }
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return len;
  ex->headers.push_back({std::string(trim_line(line.substr(0, colon))),
                         std::string(trim_line(line.substr(colon + 1)))});
  return len;
}

// The process-wide connection pool of the shared download agent.
struct SharedPool {
  CURLSH* share = nullptr;
  std::mutex locks[CURL_LOCK_DATA_LAST];
};

SharedPool& shared_pool() {
  static SharedPool* pool = [] {
    auto* p = new SharedPool;  // lives for the whole process
    p->share = curl_share_init();
    if (p->share) {
      curl_share_setopt(
          p->share, CURLSHOPT_LOCKFUNC, +[](CURL*, curl_lock_data d, curl_lock_access, void* u) {
            static_cast<SharedPool*>(u)->locks[d].lock();
          });
      curl_share_setopt(
          p->share, CURLSHOPT_UNLOCKFUNC, +[](CURL*, curl_lock_data d, void* u) {
            static_cast<SharedPool*>(u)->locks[d].unlock();
          });
      curl_share_setopt(p->share, CURLSHOPT_USERDATA, p);
      curl_share_setopt(p->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
      curl_share_setopt(p->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    return p;
  }();
  return *pool;
}

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

struct CurlHandle {
  CURL* h = curl_easy_init();
  ~CurlHandle() {
    if (h) curl_easy_cleanup(h);
  }
};

struct SList {
  curl_slist* list = nullptr;
  ~SList() { curl_slist_free_all(list); }
};

int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct Hop {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string location;
  Exchange ex;
  std::string error;
};

Hop one_hop(const std::string& method, const std::string& url,
            const std::vector<HttpHeader>& headers, const std::optional<std::string>& body,
            int64_t connect_ms, int64_t total_ms, uint64_t limit, const std::string& ca,
            bool pooled) {
  Hop hop;
  hop.ex.limit = limit;
  CurlHandle c;
  if (!c.h) {
    hop.code = CURLE_FAILED_INIT;
    hop.error = "the transfer could not be set up";
    return hop;
  }
  char errbuf[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(c.h, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c.h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c.h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c.h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c.h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!ca.empty()) curl_easy_setopt(c.h, CURLOPT_CAINFO, ca.c_str());
  curl_easy_setopt(c.h, CURLOPT_PROXY, "");  // never a proxy from the environment
  curl_easy_setopt(c.h, CURLOPT_PROTOCOLS_STR, "https,http");
  curl_easy_setopt(c.h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c.h, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(c.h, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(std::max<int64_t>(1, connect_ms)));
  curl_easy_setopt(c.h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<int64_t>(1, total_ms)));
  curl_easy_setopt(c.h, CURLOPT_MAXCONNECTS, 1L);
  if (pooled && shared_pool().share) curl_easy_setopt(c.h, CURLOPT_SHARE, shared_pool().share);
  curl_easy_setopt(c.h, CURLOPT_ACCEPT_ENCODING, nullptr);
  if (method == "GET") {
    curl_easy_setopt(c.h, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(c.h, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  if (body) {
    curl_easy_setopt(c.h, CURLOPT_POSTFIELDS, body->data());
    curl_easy_setopt(c.h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
  }
  SList list;
  list.list = curl_slist_append(list.list, "Expect:");
  // curl would add "Accept: */*" by itself; a call without Accept sends none.
  if (std::none_of(headers.begin(), headers.end(),
                   [](const HttpHeader& h) { return same_name(h.name, "Accept"); }))
    list.list = curl_slist_append(list.list, "Accept:");
  for (const HttpHeader& h : headers) {
    const std::string line = h.name + ": " + h.value;
    list.list = curl_slist_append(list.list, line.c_str());
  }
  curl_easy_setopt(c.h, CURLOPT_HTTPHEADER, list.list);
  curl_easy_setopt(c.h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c.h, CURLOPT_WRITEDATA, &hop.ex);
  curl_easy_setopt(c.h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c.h, CURLOPT_HEADERDATA, &hop.ex);
  hop.code = curl_easy_perform(c.h);
  curl_easy_getinfo(c.h, CURLINFO_RESPONSE_CODE, &hop.status);
  char* loc = nullptr;
  if (curl_easy_getinfo(c.h, CURLINFO_REDIRECT_URL, &loc) == CURLE_OK && loc) hop.location = loc;
  hop.error = errbuf[0] ? errbuf : curl_easy_strerror(hop.code);
  return hop;
}

}  // namespace http_detail

std::optional<Origin> url_origin(std::string_view url) {
  Origin o;
  size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::nullopt;
  for (char ch : url.substr(0, scheme_end)) o.scheme.push_back(http_detail::lower_ascii(ch));
  if (o.scheme == "https") {
    o.port = 443;
  } else if (o.scheme == "http") {
    o.port = 80;
  } else {
    return std::nullopt;
  }
  std::string_view rest = url.substr(scheme_end + 3);
  const size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  if (authority.find('@') != std::string_view::npos || authority.empty()) return std::nullopt;
  std::string_view host = authority;
  if (authority.front() == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
    authority.remove_prefix(close + 1);
    if (!authority.empty() && authority.front() != ':') return std::nullopt;
  } else {
    const size_t colon = authority.find(':');
    host = authority.substr(0, colon);
    authority = colon == std::string_view::npos ? std::string_view{} : authority.substr(colon);
  }
  if (host.empty()) return std::nullopt;
  for (char ch : host) {
    const auto u = static_cast<unsigned char>(ch);
    if (u <= 0x20 || u == 0x7f || ch == '\\' || ch == '%') return std::nullopt;
    o.host.push_back(http_detail::lower_ascii(ch));
  }
  if (!authority.empty()) {  // ":port"
    std::string_view digits = authority.substr(1);
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    uint32_t port = 0;
    for (char ch : digits) {
      if (ch < '0' || ch > '9') return std::nullopt;
      port = port * 10 + static_cast<uint32_t>(ch - '0');
    }
    if (port == 0 || port > 65535) return std::nullopt;
    o.port = static_cast<uint16_t>(port);
  }
  return o;
}

std::vector<std::string> HttpAnswer::header_values(std::string_view name) const {
  std::vector<std::string> out;
  for (const HttpHeader& h : headers)
    if (http_detail::same_name(h.name, name)) out.push_back(h.value);
  return out;
}

void set_http_ca_file(std::string path) {
  std::lock_guard lock(http_detail::ca_mutex());
  http_detail::ca_path() = std::move(path);
}

std::string http_ca_file() {
  std::lock_guard lock(http_detail::ca_mutex());
  return http_detail::ca_path();
}

HttpResult http_perform(const HttpCall& call) {
  using namespace http_detail;
  global_init_once();
  const std::string ca = http_ca_file();
  const std::optional<Origin> first = url_origin(call.url);
  if (!first) return tl::unexpected(HttpFailure{false, 0, "the address is not a web address"});
  // A line break or NUL in a header (a damaged token, a hostile cookie) would
  // start a header of its own.
  for (const HttpHeader& h : call.headers) {
    if (h.name.find_first_of(std::string_view(":\r\n\0", 4)) != std::string::npos ||
        h.value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
      return tl::unexpected(HttpFailure{false, 0, "a header holds a line break"});
  }

  std::string method = call.method;
  std::string url = call.url;
  std::vector<HttpHeader> headers = call.headers;
  std::optional<std::string> body = call.body;
  const int64_t deadline = now_ms() + call.total_timeout_ms;
  for (int hops = 0;; ++hops) {
    const int64_t left = deadline - now_ms();
    if (left <= 0) return tl::unexpected(HttpFailure{true, 0, "the request timed out"});
    Hop hop = one_hop(method, url, headers, body, std::min(call.connect_timeout_ms, left), left,
                      call.body_limit, ca, call.shared_pool);
    if (hop.code != CURLE_OK) {
      if (hop.ex.over_limit) {
        return HttpAnswer{static_cast<int>(hop.status), std::move(hop.ex.headers),
                          std::move(hop.ex.body), true};
      }
      HttpFailure f;
      f.timed_out = hop.code == CURLE_OPERATION_TIMEDOUT;
      f.status_seen = static_cast<int>(hop.status);
      f.message = f.timed_out ? "the request timed out" : hop.error;
      return tl::unexpected(std::move(f));
    }
    if (!is_redirect(hop.status) || hop.location.empty() || call.max_redirects <= 0) {
      return HttpAnswer{static_cast<int>(hop.status), std::move(hop.ex.headers),
                        std::move(hop.ex.body), false};
    }
    if (hops >= call.max_redirects)
      return tl::unexpected(HttpFailure{false, 0, "too many redirects"});
    const std::optional<Origin> next = url_origin(hop.location);
    if (!next)
      return tl::unexpected(HttpFailure{false, 0, "a redirect pointed at an unusable address"});
    if (first->scheme == "https" && next->scheme != "https")
      return tl::unexpected(HttpFailure{false, 0, "a redirect left https"});
    const bool leaves_origin = !(*next == *first);
    std::erase_if(headers, [&](const HttpHeader& h) {
      return same_name(h.name, "Authorization") || (leaves_origin && same_name(h.name, "Cookie"));
    });
    if (hop.status == 303 || ((hop.status == 301 || hop.status == 302) && method == "POST")) {
      method = "GET";
      body.reset();
      std::erase_if(headers, [](const HttpHeader& h) { return same_name(h.name, "Content-Type"); });
    }
    url = std::move(hop.location);
  }
}

}  // namespace kova::client
