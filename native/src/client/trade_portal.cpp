#include "native/src/client/trade_portal.h"

#include <array>
#include <atomic>
#include <mutex>

#include <boost/json.hpp>

#include "core/base/hash.h"
#include "core/json/json.h"
#include "native/src/client/endpoints.h"
#include "native/src/client/http.h"
#include "platform/clock.h"

namespace kova::client {
namespace trade_portal_detail {

constexpr std::array<std::string_view, 14> kReadRoutes = {
    "/api/orders",
    "/api/portfolio",
    "/api/connectors",
    "/api/stocks/quote",
    "/api/stocks/account",
    "/api/derivs/account",
    "/api/statement/data",
    "/api/overlay/trades",
    "/api/overlay/follows",
    "/api/strategy/history",
    "/api/terminal/trade/quote",
    "/api/terminal/trade/review",
    "/api/terminal/trade/capabilities",
    "/api/terminal/trade/stock/review",
};

constexpr std::array<std::string_view, 15> kWriteRoutes = {
    "/api/orders/cancel",
    "/api/stocks/cancel",
    "/api/overlay/follow",
    "/api/overlay/unfollow",
    "/api/terminal/trade/close",
    "/api/terminal/trade/order",
    "/api/terminal/trade/exits",
    "/api/terminal/trade/execute",
    "/api/terminal/trade/replace",
    "/api/terminal/trade/live/retry",
    "/api/terminal/trade/stock/order",
    "/api/terminal/trade/live/prepare",
    "/api/connectors/tradezero/cancel",
    "/api/connectors/tradezero/preview",
    "/api/connectors/tradezero/confirm",
};

constexpr int64_t kCookieLifeMs = 21'600'000;

struct PortalSession {
  // Which member the cookie was made for: a 128-bit digest of the access
  // token (the session view holds the token itself).
  std::optional<std::pair<uint64_t, uint64_t>> token_digest;
  std::optional<std::string> cookie;
  std::optional<int64_t> cookie_set_at_ms;
  std::optional<PaperEligibility> paper;
};

std::mutex& session_mutex() {
  static std::mutex m;
  return m;
}
PortalSession& session() {
  static PortalSession s;
  return s;
}
std::mutex& exchange_mutex() {
  static std::mutex m;
  return m;
}
std::atomic<int>& writes_counter() {
  static std::atomic<int> n{0};
  return n;
}

std::string_view route_of(std::string_view path) { return path.substr(0, path.find('?')); }

template <size_t N>
bool in_list(const std::array<std::string_view, N>& list, std::string_view route) {
  for (std::string_view r : list)
    if (r == route) return true;
  return false;
}

JsonDoc make_doc(boost::json::value v) {
  return std::make_shared<const boost::json::value>(std::move(v));
}

JsonDoc detail_doc(std::string_view detail) {
  boost::json::object o;
  o["detail"] = detail;
  return make_doc(std::move(o));
}

std::string_view trim_ascii(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The two portal cookies of an exchange answer, joined; none unless exactly two.
std::optional<std::string> portal_cookie_pairs(const std::vector<std::string>& set_cookies) {
  std::vector<std::string_view> kept;
  for (const std::string& v : set_cookies) {
    std::string_view first =
        trim_ascii(std::string_view(v).substr(0, std::string_view(v).find(';')));
    if ((first.starts_with("kova_user=") || first.starts_with("kova_session=")) &&
        first.size() < 300)
      kept.push_back(first);
  }
  if (kept.size() != 2) return std::nullopt;
  return std::string(kept[0]) + "; " + std::string(kept[1]);
}

int64_t mono_ms() { return client_clock().monotonic_ms(); }

void record_paper(bool eligible, std::string_view en, std::string_view ar) {
  std::lock_guard lock(session_mutex());
  session().paper = PaperEligibility{eligible, std::string(en), std::string(ar), mono_ms()};
}

constexpr std::string_view kSignInFirstEn = "Sign in to the terminal first.";
constexpr std::string_view kSignInFirstAr = "سجّل الدخول إلى المنصة أولاً.";
constexpr std::string_view kNotAcceptedEn =
    "The trade portal did not accept your sign-in. Sign in to the terminal again.";
constexpr std::string_view kNotAcceptedAr =
    "لم تقبل بوابة التداول تسجيل دخولك. سجّل الدخول إلى المنصة من جديد.";
constexpr std::string_view kUnreachableEn = "The trade portal cannot be reached right now.";
constexpr std::string_view kUnreachableAr = "لا يمكن الوصول إلى بوابة التداول الآن.";

void record_failure(const PortalAnswer& a) {
  if (std::holds_alternative<PortalNoSession>(a)) {
    record_paper(false, kSignInFirstEn, kSignInFirstAr);
  } else if (std::holds_alternative<PortalNotAccepted>(a)) {
    record_paper(false, kNotAcceptedEn, kNotAcceptedAr);
  } else if (std::holds_alternative<PortalUnreachable>(a) ||
             std::holds_alternative<PortalTimedOut>(a)) {
    record_paper(false, kUnreachableEn, kUnreachableAr);
  }
}

void record_ok(std::string_view path, const boost::json::value& body) {
  const boost::json::object* o = body.if_object();
  if (!o) return;
  constexpr std::string_view caps = "/api/agent/paper/capabilities";
  if (path.starts_with(caps)) {
    const boost::json::value* e = o->if_contains("eligible");
    if (!e || !e->is_bool()) return;
    if (e->get_bool()) {
      record_paper(true, "Linked: your own paper account. Agent orders are supported.",
                   "مرتبط: حسابك التجريبي. أوامر الوكيل مدعومة.");
    } else {
      record_paper(false,
                   "This sign-in opens a desk or persona account: agents may use only a member's "
                   "own paper account. "
                   "Sign in with a member account.",
                   "هذا الدخول يفتح حساب مكتب أو شخصية: يستخدم الوكلاء الحساب التجريبي للعضو فقط. "
                   "سجّل الدخول بحساب عضو.");
    }
    return;
  }
  if (path.starts_with("/api/portfolio")) {
    const boost::json::value* p = o->if_contains("paper");
    if (!p || !p->is_bool() || !p->get_bool()) return;
    {
      std::lock_guard lock(session_mutex());
      const auto& cur = session().paper;
      if (cur && cur->eligible && cur->text_en.find("supported") != std::string::npos) return;
    }
    record_paper(true,
                 "Linked: your own paper account (read only: the portal's update for agent orders "
                 "is not live yet).",
                 "مرتبط: حسابك التجريبي (قراءة فقط: تحديث البوابة لأوامر الوكيل لم يُفعّل بعد).");
  }
}

bool session_expired(const PortalAnswer& a) {
  if (const auto* s = std::get_if<PortalStatus>(&a)) return s->code == 401;
  const auto* ok = std::get_if<PortalOk>(&a);
  if (!ok || !ok->body) return false;
  const boost::json::object* o = ok->body->if_object();
  if (!o) return false;
  if (const auto* v = o->if_contains("authenticated"); v && v->is_bool() && !v->get_bool())
    return true;
  if (const auto* v = o->if_contains("detail"); v && v->is_string()) {
    std::string_view d = v->get_string();
    if (d.find("Not authenticated") != std::string_view::npos ||
        d.find("session has expired") != std::string_view::npos)
      return true;
  }
  if (const auto* v = o->if_contains("code");
      v && v->is_string() && v->get_string() == "not_signed_in")
    return true;
  return false;
}

struct Session {
  std::string cookie;
};

// Steps 1-5: a session cookie, exchanging one when needed.

std::variant<Session, PortalAnswer> portal_session_for_request(std::string_view access_token) {
  if (access_token.empty()) return PortalAnswer{PortalNoSession{}};
  std::lock_guard exchange(exchange_mutex());
  const std::pair<uint64_t, uint64_t> digest = portal_token_digest(access_token);
  std::optional<std::string> cookie;
  std::optional<int64_t> at;
  {
    std::lock_guard lock(session_mutex());
    if (session().token_digest != digest) {
      session().token_digest = digest;
      session().cookie.reset();
      session().cookie_set_at_ms.reset();
      session().paper.reset();
    }
    cookie = session().cookie;
    at = session().cookie_set_at_ms;
  }
  const int64_t now = mono_ms();
  if (cookie && at && (*at > now || now - *at < kCookieLifeMs)) return Session{*cookie};

  const ServiceEndpoints ep = service_endpoints();
  Result<std::string> url = service_url(ep.trade_portal_base_url, "/sso/exchange");
  if (!url) return PortalAnswer{PortalUnreachable{}};
  boost::json::object body;
  body["token"] = access_token;
  HttpCall call;
  call.method = "POST";
  call.url = std::move(*url);
  call.headers = {{"Accept", "application/json"}, {"Content-Type", "application/json"}};
  call.body = json::write(body);
  call.connect_timeout_ms = 5'000;
  call.total_timeout_ms = 8'000;
  call.max_redirects = 0;
  HttpResult r = http_perform(call);
  if (!r) {
    if (r.error().timed_out) return PortalAnswer{PortalTimedOut{}};
    return PortalAnswer{PortalUnreachable{}};
  }
  if (r->status >= 400) {
    Result<boost::json::value> v = json::parse_strict(r->body);
    if (v && v->is_object()) {
      if (const auto* e = v->get_object().if_contains("error"); e && e->is_string())
        return PortalAnswer{PortalNotAccepted{std::string(e->get_string())}};
    }
    return PortalAnswer{PortalNotAccepted{"http " + std::to_string(r->status)}};
  }
  std::optional<std::string> made = portal_cookie_pairs(r->header_values("set-cookie"));
  if (!made) return PortalAnswer{PortalNotAccepted{"no portal session"}};
  {
    std::lock_guard lock(session_mutex());
    if (session().token_digest == digest) {
      session().cookie = *made;
      session().cookie_set_at_ms = mono_ms();
    }
  }
  return Session{*made};
}

PortalAnswer portal_send(std::string_view path, const boost::json::value* body,
                         const std::string& cookie) {
  const ServiceEndpoints ep = service_endpoints();
  Result<std::string> url = service_url(ep.trade_portal_base_url, path);
  if (!url) return PortalStatus{400, detail_doc("not a path the Trading tools may reach")};
  HttpCall call;
  call.url = std::move(*url);
  call.headers = {{"Accept", "application/json"}, {"Cookie", cookie}};
  call.connect_timeout_ms = 5'000;
  call.max_redirects = 0;
  if (body) {
    call.method = "POST";
    call.headers.push_back({"Content-Type", "application/json"});
    call.body = json::write(*body);
    const bool live = (body->is_object() && body->get_object().contains("live")) ||
                      path.find("/terminal/trade/live/") != std::string_view::npos;
    call.total_timeout_ms = live ? 150'000 : 20'000;
  } else {
    call.total_timeout_ms = 8'000;
  }
  HttpResult r = http_perform(call);
  if (!r)
    return r.error().timed_out ? PortalAnswer{PortalTimedOut{}} : PortalAnswer{PortalUnreachable{}};
  Result<boost::json::value> v = json::parse_strict(r->body);
  if (r->status < 400) {
    if (!v) return PortalStatus{200, detail_doc("an unreadable answer")};
    return PortalOk{make_doc(std::move(*v))};
  }
  return PortalStatus{static_cast<uint16_t>(r->status),
                      make_doc(v ? std::move(*v) : boost::json::value(nullptr))};
}

}  // namespace trade_portal_detail

std::pair<uint64_t, uint64_t> portal_token_digest(std::string_view token) {
  return {siphash13(token, 0x6b6f76615f706f72ull, 0x74616c5f746f6b31ull),
          siphash13(token, 0x74616c5f746f6b32ull, 0x6b6f76615f706f72ull)};
}

bool is_portal_read_route(std::string_view path) {
  return trade_portal_detail::in_list(trade_portal_detail::kReadRoutes,
                                      trade_portal_detail::route_of(path));
}

bool is_portal_write_route(std::string_view path) {
  return trade_portal_detail::in_list(trade_portal_detail::kWriteRoutes,
                                      trade_portal_detail::route_of(path));
}

PortalAnswer trade_portal_request(std::string_view access_token, std::string_view path,
                                  const boost::json::value* body) {
  using namespace trade_portal_detail;
  for (int attempt = 0;; ++attempt) {
    auto got = portal_session_for_request(access_token);
    if (auto* early = std::get_if<PortalAnswer>(&got)) {
      record_failure(*early);
      return std::move(*early);
    }
    const std::string cookie = std::get<Session>(got).cookie;
    PortalAnswer a = portal_send(path, body, cookie);
    if (attempt == 0 && session_expired(a)) {
      std::lock_guard lock(session_mutex());
      if (session().cookie == cookie) {
        session().cookie.reset();
        session().cookie_set_at_ms.reset();
      }
      continue;
    }
    if (std::holds_alternative<PortalUnreachable>(a) || std::holds_alternative<PortalTimedOut>(a)) {
      record_failure(a);
    } else if (const auto* ok = std::get_if<PortalOk>(&a)) {
      record_ok(path, *ok->body);
    }
    return a;
  }
}

JsonResult trade_portal_call(std::string_view access_token, std::string_view path,
                             const boost::json::value* body) {
  using namespace trade_portal_detail;
  const bool write = body != nullptr;
  const bool allowed = write ? is_portal_write_route(path) : is_portal_read_route(path);
  PortalAnswer a =
      allowed
          ? trade_portal_request(access_token, path, body)
          : PortalAnswer{PortalStatus{403, detail_doc("not a path the Trading tools may reach")}};
  if (std::holds_alternative<PortalNoSession>(a))
    return fail(std::string(kSignInFirstEn), ErrorKind::auth);
  if (std::holds_alternative<PortalNotAccepted>(a))
    return fail(std::string(kNotAcceptedEn), ErrorKind::auth);
  if (std::holds_alternative<PortalUnreachable>(a)) {
    return fail(write ? "No connection to the trade portal. Nothing was sent twice: check "
                        "Positions before trying again."
                      : std::string(kUnreachableEn),
                ErrorKind::network);
  }
  if (std::holds_alternative<PortalTimedOut>(a)) {
    return fail(write ? "The trade portal did not answer in time. The order may or may not have "
                        "been booked: check "
                        "Positions (the same press again is answered, never booked twice)."
                      : "The trade portal did not answer in time.",
                ErrorKind::timeout);
  }
  if (auto* s = std::get_if<PortalStatus>(&a)) {
    if (s->code == 404)
      return fail("The trade portal does not have the terminal's trading routes yet.",
                  ErrorKind::not_found);
    const boost::json::object* o = s->body ? s->body->if_object() : nullptr;
    if (o && s->code >= 400 && s->code <= 499 && s->code != 401) {
      if (const auto* c = o->if_contains("code"); c && c->is_string() && !c->get_string().empty())
        return s->body;
    }
    if (o) {
      for (std::string_view key : {"detail", "error", "message"}) {
        if (const auto* v = o->if_contains(key); v && v->is_string())
          return fail(std::string(v->get_string()), ErrorKind::refused);
      }
    }
    return fail("The trade portal answered " + std::to_string(s->code) + ".", ErrorKind::refused);
  }
  auto& ok = std::get<PortalOk>(a);
  if (const boost::json::object* o = ok.body->if_object()) {
    if (const auto* v = o->if_contains("authenticated"); v && v->is_bool() && !v->get_bool())
      return fail(std::string(kNotAcceptedEn), ErrorKind::auth);
  }
  return ok.body;
}

void remember_paper_eligibility(bool eligible, std::string text_en, std::string text_ar) {
  trade_portal_detail::record_paper(eligible, text_en, text_ar);
}

std::optional<PaperEligibility> paper_eligibility() {
  std::lock_guard lock(trade_portal_detail::session_mutex());
  return trade_portal_detail::session().paper;
}

void portal_write_started() { trade_portal_detail::writes_counter().fetch_add(1); }
void portal_write_finished() { trade_portal_detail::writes_counter().fetch_sub(1); }
int portal_writes_in_flight() { return trade_portal_detail::writes_counter().load(); }

void reset_portal_session() {
  std::lock_guard lock(trade_portal_detail::session_mutex());
  trade_portal_detail::session() = {};
}

}  // namespace kova::client
