#include "core/live/live_protocol.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include <boost/json.hpp>

#include "core/feed/inflate.h"
#include "core/json/json.h"

namespace kova::live {

namespace {

bool uses_bin2(std::string_view channel) {
  return channel == "zqf" || channel == "market" || channel == "quotes";
}

uint32_t be32_at(std::span<const uint8_t> f, size_t at) {
  return uint32_t{f[at]} << 24 | uint32_t{f[at + 1]} << 16 | uint32_t{f[at + 2]} << 8 | f[at + 3];
}

// Header object and body of an "MCB1"/"MPU1" frame.
struct FrameEnvelope {
  boost::json::object header;
  std::span<const uint8_t> body;
};

feed::FeedResult<FrameEnvelope> read_frame_envelope(std::span<const uint8_t> frame,
                                                    size_t header_cap) {
  if (frame.size() < 8) return feed::feed_fail("header");
  const uint32_t n = be32_at(frame, 4);
  if (n > header_cap || n > frame.size() - 8) return feed::feed_fail("header");
  const std::string_view text(reinterpret_cast<const char*>(frame.data() + 8), n);
  auto v = json::parse_strict(text);
  if (!v || !v->is_object()) return feed::feed_fail("header");
  return FrameEnvelope{std::move(v->as_object()), frame.subspan(8 + n)};
}

const boost::json::string* text_member(const boost::json::object& o, std::string_view key) {
  const auto* v = o.if_contains(key);
  return v ? v->if_string() : nullptr;
}

std::optional<uint64_t> unsigned_member(const boost::json::object& o, std::string_view key) {
  const auto* v = o.if_contains(key);
  if (!v) return std::nullopt;
  if (const auto* u = v->if_uint64()) return *u;
  if (const auto* i = v->if_int64(); i && *i >= 0) return static_cast<uint64_t>(*i);
  return std::nullopt;
}

std::optional<int64_t> signed_member(const boost::json::object& o, std::string_view key) {
  const auto* v = o.if_contains(key);
  if (!v) return std::nullopt;
  if (const auto* i = v->if_int64()) return *i;
  if (const auto* u = v->if_uint64(); u && *u <= uint64_t(INT64_MAX)) return static_cast<int64_t>(*u);
  return std::nullopt;
}

std::optional<double> number_member(const boost::json::object& o, std::string_view key) {
  const auto* v = o.if_contains(key);
  if (!v || !v->is_number()) return std::nullopt;
  return v->to_number<double>();
}

std::vector<double> number_list(const boost::json::object& o, std::string_view key) {
  std::vector<double> out;
  if (const auto* v = o.if_contains(key); v && v->is_array())
    for (const auto& e : v->as_array())
      if (e.is_number()) out.push_back(e.to_number<double>());
  return out;
}

}  // namespace

std::string subscribe_message(std::string_view id, std::string_view channel,
                              const boost::json::object& params, std::optional<uint64_t> from_n) {
  boost::json::object m = params;
  m["op"] = "sub";
  m["id"] = id;
  m["ch"] = channel;
  const bool core = id.starts_with('c');
  if (uses_bin2(channel))
    m["formats"] = boost::json::array{"bin2", "json"};
  else if (core)
    m["formats"] = boost::json::array{"bin1", "json"};
  else
    m.erase("formats");
  if (core && from_n)
    m["from_n"] = *from_n;
  else
    m.erase("from_n");
  return json::write(m);
}

std::string unsubscribe_message(std::string_view id) {
  return json::write(boost::json::object{{"id", id}, {"op", "unsub"}});
}

GatewayLimits read_limits(const boost::json::value* limits) {
  GatewayLimits out;
  const auto* o = limits ? limits->if_object() : nullptr;
  if (!o) return out;
  if (const auto* s = o->if_contains("subs"); s && s->is_number()) {
    const double d = s->to_number<double>();
    out.subs = static_cast<uint32_t>(std::clamp(std::isnan(d) ? 40.0 : d, 1.0, 1000.0));
  }
  if (auto w = number_member(*o, "wildcard_min_premium"); w && std::isfinite(*w) && *w > 0)
    out.wildcard_min_premium = *w;
  if (const auto* f = o->if_contains("full_tape"); f && f->is_bool()) out.full_tape = f->as_bool();
  return out;
}

std::optional<ReplayClock> read_replay_clock(const boost::json::value* replay) {
  const auto* o = replay ? replay->if_object() : nullptr;
  if (!o) return std::nullopt;
  const auto at = signed_member(*o, "at");
  const auto speed = number_member(*o, "speed");
  if (!at || !speed || !std::isfinite(*speed)) return std::nullopt;
  return ReplayClock{*at, *speed};
}

std::optional<int64_t> live_ms_in_text(std::string_view text) {
  static constexpr std::string_view kKey = "\"live_ms\":";
  const size_t at = text.find(kKey);
  if (at == std::string_view::npos) return std::nullopt;
  const char* begin = text.data() + at + kKey.size();
  const char* end = text.data() + text.size();
  const char* digits_end = begin;
  while (digits_end != end && *digits_end >= '0' && *digits_end <= '9') ++digits_end;
  if (digits_end == begin) return std::nullopt;
  int64_t v = 0;
  auto [p, ec] = std::from_chars(begin, digits_end, v);
  if (ec != std::errc() || p != digits_end || v <= 1'500'000'000'000) return std::nullopt;
  return v;
}

namespace {

struct EnvelopeScanner {
  std::string_view t;
  size_t i = 0;

  void ws() {
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r')) ++i;
  }
  // A string without escapes; none on an escape or the end.
  std::optional<std::string_view> plain_string() {
    if (i >= t.size() || t[i] != '"') return std::nullopt;
    const size_t start = ++i;
    while (i < t.size() && t[i] != '"') {
      if (t[i] == '\\') return std::nullopt;
      ++i;
    }
    if (i >= t.size()) return std::nullopt;
    return t.substr(start, i++ - start);
  }
  // Passes over one value of any kind; false at the end of the text.
  bool skip_value() {
    size_t depth = 0;
    while (i < t.size()) {
      const char c = t[i];
      if (c == '"') {
        ++i;
        while (i < t.size() && t[i] != '"') i += t[i] == '\\' ? 2 : 1;
        if (i >= t.size()) return false;
        ++i;
      } else if (c == '{' || c == '[') {
        ++depth;
        ++i;
      } else if (c == '}' || c == ']') {
        if (depth == 0) return true;
        --depth;
        ++i;
      } else if (c == ',' && depth == 0) {
        return true;
      } else {
        ++i;
      }
      if (depth == 0 && i < t.size() && (t[i] == ',' || t[i] == '}')) return true;
    }
    return false;
  }
};

}  // namespace

std::optional<LightEnvelope> scan_light_envelope(std::string_view text) {
  EnvelopeScanner s{text};
  s.ws();
  if (s.i >= text.size() || text[s.i] != '{') return std::nullopt;
  ++s.i;
  LightEnvelope out;
  bool have_ch = false;
  for (;;) {
    s.ws();
    auto key = s.plain_string();
    if (!key) return std::nullopt;
    s.ws();
    if (s.i >= text.size() || text[s.i] != ':') return std::nullopt;
    ++s.i;
    s.ws();
    if (*key == "ch" || *key == "id") {
      if (s.i < text.size() && text[s.i] == '"') {
        auto v = s.plain_string();
        if (!v) return std::nullopt;
        if (*key == "ch") {
          out.ch = *v;
          have_ch = true;
        } else {
          out.id = *v;
        }
        if (have_ch && out.id) return out;
      } else if (!s.skip_value()) {
        return std::nullopt;
      }
    } else if (!s.skip_value()) {
      return std::nullopt;
    }
    s.ws();
    if (s.i >= text.size()) return std::nullopt;
    if (text[s.i] == '}') return out;
    if (text[s.i] != ',') return std::nullopt;
    ++s.i;
  }
}

LiveEnvelope read_envelope(const boost::json::object& m) {
  LiveEnvelope e;
  if (const auto* ch = text_member(m, "ch")) e.ch = std::string(*ch);
  if (const auto* id = text_member(m, "id")) e.id = std::string(*id);
  if (const auto* ep = text_member(m, "epoch")) e.epoch = std::string(*ep);
  return e;
}

BinaryKind binary_frame_kind(std::span<const uint8_t> f) {
  if (!f.empty() && f[0] == 0xB2) return BinaryKind::bin2;
  if (f.size() >= 8) {
    const std::string_view magic(reinterpret_cast<const char*>(f.data()), 4);
    if (magic == "MCB1") return BinaryKind::mcb1;
    if (magic == "MPU1") return BinaryKind::mpu1;
    if (magic == "MDY1") return BinaryKind::mdy1;
  }
  return BinaryKind::bin1;
}

feed::FeedResult<PushFrame> read_mpu1_frame(std::span<const uint8_t> frame) {
  auto env = read_frame_envelope(frame, kMpu1HeaderCap);
  if (!env) return tl::unexpected(env.error());
  const auto* id = text_member(env->header, "id");
  const auto* key = text_member(env->header, "key");
  if (!id || !key) return feed::feed_fail("header");
  PushFrame out;
  out.id = std::string(*id);
  out.key = std::string(*key);
  out.v = unsigned_member(env->header, "v").value_or(0);
  out.t = signed_member(env->header, "t").value_or(0);
  std::vector<uint8_t> body;
  // One byte over the cap tells a body that is too large from one that fits.
  if (auto r = feed::inflate_raw(env->body, kMpu1BodyCap + 1, env->body.size() * 4, body); !r)
    return tl::unexpected(r.error());
  if (body.size() > kMpu1BodyCap) return feed::feed_fail("too large");
  auto doc = json::parse_strict(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
  if (!doc || !doc->is_object()) return feed::feed_fail("body");
  out.document = std::make_shared<const boost::json::object>(std::move(doc->as_object()));
  return out;
}

feed::FeedResult<ChainBookFrame> read_mcb1_frame(std::span<const uint8_t> frame,
                                                 std::string* refused_id) {
  auto env = read_frame_envelope(frame, kMcb1HeaderCap);
  if (!env) return tl::unexpected(env.error());
  const boost::json::object& h = env->header;
  ChainBookFrame out;
  if (const auto* id = text_member(h, "id")) {
    out.id = std::string(*id);
    if (refused_id) *refused_id = *out.id;
  }
  const auto v = unsigned_member(h, "v");
  const auto* key = text_member(h, "key");
  const auto* full = h.if_contains("full");
  const auto* list = h.if_contains("list");
  const auto* parts = h.if_contains("parts");
  if (!v || !key || !full || !full->is_bool() || !list || !list->is_array() || !parts ||
      !parts->is_array())
    return feed::feed_fail("header");
  out.v = *v;
  out.key = std::string(*key);
  out.full = full->as_bool();
  out.t = signed_member(h, "t");
  if (const auto* b = text_member(h, "base")) out.base = std::string(*b);
  if (const auto* r = text_member(h, "root")) out.root = std::string(*r);
  out.max_dte = signed_member(h, "max_dte");
  out.fv = number_list(h, "fv");
  out.checked = number_list(h, "checked");
  if (list->as_array().size() > kMcb1MaxParts || parts->as_array().size() > kMcb1MaxParts)
    return feed::feed_fail("parts");
  for (const auto& e : list->as_array()) {
    if (!e.is_string()) return feed::feed_fail("header");
    out.list.emplace_back(e.as_string());
  }
  const std::set<std::string_view> listed(out.list.begin(), out.list.end());
  std::set<std::string> seen;
  std::span<const uint8_t> body = env->body;
  size_t total = 0;
  for (const auto& pe : parts->as_array()) {
    const auto* po = pe.if_object();
    if (!po) return feed::feed_fail("parts");
    const auto* expiry = text_member(*po, "expiry");
    const auto n = unsigned_member(*po, "n");
    const auto z = unsigned_member(*po, "z");
    if (!expiry || !n || !z || !listed.contains(std::string_view(*expiry)) ||
        !seen.insert(std::string(*expiry)).second || *n > kMcb1PartCap || *z > body.size())
      return feed::feed_fail("parts");
    if (total + *n > kMcb1BookCap) return feed::feed_fail("too large");
    BookPart part;
    part.expiry = std::string(*expiry);
    part.quoted = number_member(*po, "quoted");
    part.checked_ms = signed_member(*po, "checked_ms");
    part.changed_ms = signed_member(*po, "changed_ms");
    // Inflate at most n + 1 bytes: one more than promised refuses the book
    // without ever holding a larger part.
    if (auto r = feed::inflate_raw(body.first(*z), *n + 1, *n, part.bytes); !r)
      return tl::unexpected(r.error());
    if (part.bytes.size() != *n) return feed::feed_fail("body");
    total += *n;
    body = body.subspan(*z);
    out.parts.push_back(std::move(part));
  }
  if (!body.empty()) return feed::feed_fail("body");
  if (out.full && out.parts.size() != out.list.size()) return feed::feed_fail("parts");
  if (refused_id) refused_id->clear();
  return out;
}

}  // namespace kova::live
