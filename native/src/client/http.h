#pragma once
// One HTTPS exchange through libcurl, with the checks every call to the
// platform's services shares: certificate verification always on, no proxy
// from the environment, and redirects followed by hand so that credentials
// never travel to another origin and nothing goes from https to http.
//
// Blocking; any thread may call. Nothing here logs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace kova::client {

struct HttpHeader {
  std::string name;
  std::string value;
};

// Scheme, host and port of an absolute URL; the port is filled in from the
// scheme when the URL gives none.
struct Origin {
  std::string scheme;  // lower case
  std::string host;    // lower case
  uint16_t port = 0;
  bool operator==(const Origin&) const = default;
};

// Reads the origin of "https://host[:port][/...]" (also http). None for
// anything else: user info ("user@host"), an empty host, a bad port.
std::optional<Origin> url_origin(std::string_view url);

struct HttpCall {
  std::string method = "GET";
  std::string url;
  // Sent in this order after the User-Agent. Names compared without case
  // when a redirect drops "Authorization" or "Cookie".
  std::vector<HttpHeader> headers;
  std::optional<std::string> body;  // sent as the request body (POST)
  int64_t connect_timeout_ms = 15'000;
  int64_t total_timeout_ms = 90'000;  // the whole exchange, redirects included
  int max_redirects = 5;              // 0: a redirect answer is returned as it is
  // When not 0, at most this many body bytes are kept; one more ends the read
  // and sets `over_limit`.
  uint64_t body_limit = 0;
  // Use the process-wide pool whose idle connections are kept between calls
  // (downloads); otherwise nothing is reused between calls.
  bool shared_pool = false;
};

struct HttpAnswer {
  int status = 0;
  std::vector<HttpHeader> headers;  // of the final answer, in order
  std::string body;
  bool over_limit = false;

  // Every value of the headers of that name (without case), in order.
  std::vector<std::string> header_values(std::string_view name) const;
};

// Why no complete answer came.
struct HttpFailure {
  bool timed_out = false;  // the connect time-out or the deadline passed
  int status_seen = 0;     // the status, when the failure came while reading the body
  std::string message;     // the transport's words, never holding a header value
};

using HttpResult = tl::expected<HttpAnswer, HttpFailure>;

// Performs the call. A redirect (301, 302, 303, 307, 308 with a Location) is
// followed up to `max_redirects` times: "Authorization" is never repeated,
// "Cookie" is dropped once the target leaves the first URL's origin, a 303
// (and a 301/302 after a POST) turns into a GET without body, and a target
// that is not https when the first URL was, or has no readable origin, ends
// the call with a failure. More redirects than allowed also fail.
HttpResult http_perform(const HttpCall& call);

// The certificate authority file used to verify servers (tests point it at
// their own authority); empty means the system's store. Process-wide.
void set_http_ca_file(std::string path);
std::string http_ca_file();

}  // namespace kova::client
