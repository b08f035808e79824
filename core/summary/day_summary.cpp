#include "core/summary/day_summary.h"

#include <cmath>
#include <cstring>

#include <boost/json/value.hpp>

#include "core/files/atomic_file.h"
#include "core/json/json.h"
#include "core/compress/raw_deflate.h"
#include "core/time/date_text.h"
#include "core/time/market_calendar.h"

namespace kova::summary {

namespace {

namespace bj = boost::json;
using Refusal = tl::unexpected<std::string>;

const char* const kHeaderUnreadable = "the header is not readable";
const char* const kCut = "the body is cut short";
const char* const kCountTooLarge = "a count is larger than the body";

// ---- header fields; false: the header is not readable ----

bool read_i64(const bj::value& v, int64_t& out) {
  if (v.is_int64()) {
    out = v.get_int64();
    return true;
  }
  if (v.is_uint64() && v.get_uint64() <= INT64_MAX) {
    out = static_cast<int64_t>(v.get_uint64());
    return true;
  }
  return false;
}

bool read_u64(const bj::value& v, uint64_t& out) {
  if (v.is_int64() && v.get_int64() >= 0) {
    out = static_cast<uint64_t>(v.get_int64());
    return true;
  }
  if (v.is_uint64()) {
    out = v.get_uint64();
    return true;
  }
  return false;
}

bool read_number(const bj::value& v, double& out) {
  if (v.is_double()) out = v.get_double();
  else if (v.is_int64()) out = static_cast<double>(v.get_int64());
  else if (v.is_uint64()) out = static_cast<double>(v.get_uint64());
  else return false;
  return true;
}

bool read_text(const bj::value& v, std::string& out) {
  if (!v.is_string()) return false;
  out = std::string(v.get_string());
  return true;
}

template <class T, class F>
bool read_nullable(const bj::value& v, std::optional<T>& out, F read) {
  if (v.is_null()) {
    out.reset();
    return true;
  }
  T t{};
  if (!read(v, t)) return false;
  out = std::move(t);
  return true;
}

bool read_texts(const bj::value& v, std::vector<std::string>& out) {
  if (!v.is_array()) return false;
  for (const bj::value& e : v.get_array()) {
    if (!e.is_string()) return false;
    out.emplace_back(e.get_string());
  }
  return true;
}

bool read_sessions(const bj::value& v, Sessions& out) {
  if (!v.is_object()) return false;
  for (const auto& kv : v.get_object()) {
    const std::string_view k = kv.key();
    std::optional<int64_t>* slot = k == "overnight_from_ms" ? &out.overnight_from_ms
                                   : k == "regular_from_ms" ? &out.regular_from_ms
                                   : k == "regular_to_ms"   ? &out.regular_to_ms
                                                            : nullptr;
    if (slot && !read_nullable(kv.value(), *slot, read_i64)) return false;
  }
  return true;
}

bool read_header_object(const bj::object& o, Header& h) {
  bool has_v = false, has_day = false, has_head = false, has_epoch = false, has_fields = false,
       has_minute_fields = false;
  for (const auto& kv : o) {
    const std::string_view k = kv.key();
    const bj::value& v = kv.value();
    bool ok = true;
    if (k == "v") {
      uint64_t u = 0;
      ok = read_u64(v, u) && u <= UINT32_MAX;
      h.v = static_cast<uint32_t>(u);
      has_v = true;
    } else if (k == "id") {
      ok = read_text(v, h.id);
    } else if (k == "day") {
      ok = read_text(v, h.day);
      has_day = true;
    } else if (k == "head_n") {
      ok = read_u64(v, h.head_n);
      has_head = true;
    } else if (k == "epoch") {
      ok = read_text(v, h.epoch);
      has_epoch = true;
    } else if (k == "built_ms") {
      ok = read_i64(v, h.built_ms);
    } else if (k == "complete") {
      ok = v.is_bool();
      if (ok) h.complete = v.get_bool();
    } else if (k == "since_ms") {
      ok = read_nullable(v, h.since_ms, read_i64);
    } else if (k == "floor") {
      ok = read_number(v, h.floor);
    } else if (k == "contracts") {
      ok = read_u64(v, h.contracts);
    } else if (k == "raw_bytes") {
      ok = read_u64(v, h.raw_bytes);
    } else if (k == "fields") {
      ok = read_texts(v, h.fields);
      has_fields = true;
    } else if (k == "minute_fields") {
      ok = read_texts(v, h.minute_fields);
      has_minute_fields = true;
    } else if (k == "minute_min_prem") {
      ok = read_number(v, h.minute_min_prem);
    } else if (k == "from_ms") {
      ok = read_nullable(v, h.from_ms, read_i64);
    } else if (k == "session_date") {
      ok = read_nullable(v, h.session_date, read_text);
    } else if (k == "sessions") {
      ok = read_nullable(v, h.sessions, read_sessions);
    } else if (k == "session") {
      ok = read_nullable(v, h.session, read_text);
    } else if (k == "which") {
      ok = read_nullable(v, h.which, read_text);
    } else if (k == "holes" || k == "final") {
      auto& slot = k == "holes" ? h.holes : h.final_;
      ok = read_nullable(v, slot, [](const bj::value& x, bool& b) {
        if (!x.is_bool()) return false;
        b = x.get_bool();
        return true;
      });
    }
    if (!ok) return false;
  }
  return has_v && has_day && has_head && has_epoch && has_fields && has_minute_fields;
}

// ---- body sections ----

struct Cursor {
  std::span<const uint8_t> bytes;
  size_t at = 0;
  uint64_t left() const { return bytes.size() - at; }
  uint32_t u32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t{bytes[at + i]} << (8 * i);
    at += 4;
    return v;
  }
};

uint32_t le32_at(std::span<const uint8_t> b, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t{b[at + i]} << (8 * i);
  return v;
}

tl::expected<std::vector<uint32_t>, std::string> read_planar_column(Cursor& c, uint64_t n, int k) {
  if (n * static_cast<uint64_t>(k) > c.left()) return Refusal(kCut);
  const uint8_t* first = c.bytes.data() + c.at;
  std::vector<uint32_t> out(first, first + n);
  for (int j = 1; j < k; ++j) {
    const uint8_t* plane = c.bytes.data() + c.at + static_cast<size_t>(j) * n;
    const int shift = 8 * j;
    for (size_t i = 0; i < n; ++i) out[i] |= uint32_t{plane[i]} << shift;
  }
  c.at += static_cast<size_t>(n) * static_cast<size_t>(k);
  return out;
}

tl::expected<std::vector<std::string>, std::string> read_name_list(Cursor& c, uint64_t length) {
  if (length > c.left()) return Refusal(kCut);
  const std::string_view text(reinterpret_cast<const char*>(c.bytes.data() + c.at), length);
  if (!bytes_are_utf8(text)) return Refusal("a name list is not text");
  c.at += static_cast<size_t>(length);
  std::vector<std::string> names;
  if (text.empty()) return names;
  size_t from = 0;
  while (true) {
    const size_t lf = text.find('\n', from);
    names.emplace_back(text.substr(from, lf == std::string_view::npos ? lf : lf - from));
    if (lf == std::string_view::npos) break;
    from = lf + 1;
  }
  return names;
}

std::optional<uint64_t> contract_key(uint64_t yymmdd, uint64_t strike, bool put) {
  const auto day = yymmdd_epoch_day(yymmdd);
  if (!day || *day < 0 || *day > 65'535 || strike < 1 || strike > UINT32_MAX) return std::nullopt;
  return static_cast<uint64_t>(*day) << 33 | uint64_t{put ? 1u : 0u} << 32 | strike;
}

const std::array<std::string_view, 7> kFields = {"ask_size", "bid_size", "mid_size", "ask_prem",
                                                 "bid_prem", "mid_prem", "prints"};
const std::array<std::string_view, 4> kMinuteFields = {"call_ask_prem", "call_bid_prem",
                                                       "put_ask_prem", "put_bid_prem"};

template <size_t N>
bool same_names(const std::vector<std::string>& got, const std::array<std::string_view, N>& want) {
  if (got.size() != N) return false;
  for (size_t i = 0; i < N; ++i)
    if (got[i] != want[i]) return false;
  return true;
}

}  // namespace

tl::expected<HeaderAndBody, std::string> read_day_summary_header(std::span<const uint8_t> frame) {
  if (frame.size() < 8 || std::memcmp(frame.data(), "MDY1", 4) != 0)
    return Refusal("not a day summary");
  const uint32_t h = uint32_t{frame[4]} << 24 | uint32_t{frame[5]} << 16 |
                     uint32_t{frame[6]} << 8 | uint32_t{frame[7]};
  if (h > kMaxHeaderBytes || frame.size() - 8 < h) return Refusal("the header is cut or too long");
  const std::string_view text(reinterpret_cast<const char*>(frame.data() + 8), h);
  auto doc = json::parse_strict(text);
  HeaderAndBody out;
  if (!doc || !doc->is_object() || !read_header_object(doc->get_object(), out.header))
    return Refusal(kHeaderUnreadable);
  const Header& hd = out.header;
  if (hd.v != 1) return Refusal("a day summary version this terminal does not read");
  if (!same_names(hd.fields, kFields) || !same_names(hd.minute_fields, kMinuteFields))
    return Refusal("the summary's columns are not the ones this terminal reads");
  if (hd.raw_bytes > kMaxBodyBytes || std::isnan(hd.floor) || std::isinf(hd.floor) || hd.floor < 0)
    return Refusal("the header's numbers are out of range");
  out.body = frame.subspan(8 + h);
  return out;
}

tl::expected<DaySummary, std::string> decode_day_summary(std::span<const uint8_t> frame) {
  auto head = read_day_summary_header(frame);
  if (!head) return Refusal(head.error());
  DaySummary s;
  s.header = std::move(head->header);
  const uint64_t limit = s.header.raw_bytes != 0 ? s.header.raw_bytes : kMaxBodyBytes;
  auto inflated = inflate_raw(head->body, limit, InflateStop::cap_reached,
                              std::min(limit, kBodyReserve));
  if (!inflated)
    return Refusal(inflated.error().kind == InflateError::too_large
                       ? "the body is larger than its header says"
                       : "the body does not inflate");
  const std::span<const uint8_t> body(*inflated);
  const uint64_t p = body.size();
  if (p < 8) return Refusal(kCut);
  const uint32_t r = le32_at(body, 0), l = le32_at(body, 4);
  if (l > p - 8) return Refusal(kCountTooLarge);
  if (p < 12) return Refusal(kCut);
  const uint32_t c = le32_at(body, 8);
  if (uint64_t{c} * 11 > p - 12) return Refusal(kCountTooLarge);
  if (p < 16) return Refusal(kCut);
  const uint32_t k = le32_at(body, 12);
  Cursor cur{body, 16};

  auto roots = read_name_list(cur, l);
  if (!roots) return Refusal(roots.error());
  if (roots->size() != r) return Refusal("the root list does not match its count");
  s.roots = std::move(*roots);

  auto root_col = read_planar_column(cur, c, 2);
  if (!root_col) return Refusal(root_col.error());
  auto expiry_col = read_planar_column(cur, c, 4);
  if (!expiry_col) return Refusal(expiry_col.error());
  if (c > cur.left()) return Refusal(kCut);
  const std::span<const uint8_t> sides = body.subspan(cur.at, c);
  cur.at += c;
  auto strike_col = read_planar_column(cur, c, 4);
  if (!strike_col) return Refusal(strike_col.error());

  if (cur.left() < 4) return Refusal(kCut);
  const uint32_t m = cur.u32();
  if (m > cur.left()) return Refusal(kCountTooLarge);
  auto others = read_name_list(cur, m);
  if (!others) return Refusal(others.error());
  if (others->size() != k) return Refusal("the other contracts do not match their count");

  const uint64_t entries = uint64_t{c} + k;
  if (entries * 28 > cur.left()) return Refusal("the columns are cut short");

  s.contract_entries.reserve(static_cast<size_t>(entries));
  for (uint32_t i = 0; i < c; ++i) {
    const uint32_t root = (*root_col)[i];
    if (root >= r || sides[i] > 1) return Refusal("a contract names a root or side that does not exist");
    auto key = contract_key((*expiry_col)[i], (*strike_col)[i], sides[i] == 1);
    s.contract_entries.push_back(key ? std::optional<ContractEntry>(ContractEntry{root, *key})
                                     : std::nullopt);
  }
  for (const std::string& symbol : *others) {
    auto parsed = parse_option_symbol(symbol);
    if (!parsed) {
      s.contract_entries.emplace_back();
      continue;
    }
    size_t index = 0;
    while (index < s.roots.size() && s.roots[index] != parsed->first) ++index;
    if (index == s.roots.size()) s.roots.push_back(parsed->first);
    s.contract_entries.push_back(ContractEntry{static_cast<uint32_t>(index), parsed->second});
  }
  for (auto& column : s.totals) {
    auto col = read_planar_column(cur, entries, 4);
    if (!col) return Refusal(col.error());
    column = std::move(*col);
  }

  if (cur.left() < 4) return Refusal(kCut);
  const uint32_t n = cur.u32();
  if (uint64_t{n} * 4 > cur.left()) return Refusal(kCountTooLarge);
  if (cur.left() < 4) return Refusal(kCut);
  const uint32_t t = cur.u32();
  if (t > cur.left()) return Refusal(kCountTooLarge);
  if (cur.left() < 4) return Refusal(kCut);
  const uint32_t w = cur.u32();
  if (uint64_t{w} * 2 > cur.left()) return Refusal(kCountTooLarge);

  auto names = read_name_list(cur, t);
  if (!names) return Refusal(names.error());
  if (names->size() != n) return Refusal("the minute table's names do not match their count");
  s.minute_names = std::move(*names);
  auto counts = read_planar_column(cur, n, 4);
  if (!counts) return Refusal(counts.error());
  uint64_t sum = 0;
  for (uint32_t v : *counts) sum += v;
  if (sum != w) return Refusal("the minute rows do not add up");
  s.minute_counts = std::move(*counts);
  auto minutes = read_planar_column(cur, w, 2);
  if (!minutes) return Refusal(minutes.error());
  s.minute_of_day.reserve(w);
  for (uint32_t v : *minutes) {
    if (v > 1439) return Refusal("a minute outside the day");
    s.minute_of_day.push_back(static_cast<uint16_t>(v));
  }
  for (auto& column : s.minute_values) {
    auto col = read_planar_column(cur, w, 4);
    if (!col) return Refusal(col.error());
    column = std::move(*col);
  }
  if (cur.left() != 0) return Refusal("bytes left over after the body");
  return s;
}

std::optional<int64_t> yymmdd_epoch_day(uint64_t v) {
  if (v > 999'999) return std::nullopt;
  const int yy = static_cast<int>(v / 10'000), mm = static_cast<int>(v / 100 % 100),
            dd = static_cast<int>(v % 100);
  if (mm < 1 || mm > 12 || dd < 1 || dd > 31) return std::nullopt;
  const int64_t day = days_from_civil(2000 + yy, mm, dd);
  const CivilDate back = civil_from_days(day);
  if (back.year != 2000 + yy || back.month != mm || back.day != dd) return std::nullopt;
  return day;
}

std::optional<std::pair<std::string, uint64_t>> parse_option_symbol(std::string_view text) {
  if (text.size() <= 15) return std::nullopt;
  for (char ch : text)
    if (static_cast<unsigned char>(ch) >= 0x80) return std::nullopt;
  const std::string_view tail = text.substr(text.size() - 15);
  auto digits = [&](size_t from, size_t count, uint64_t& out) {
    out = 0;
    for (size_t i = from; i < from + count; ++i) {
      if (tail[i] < '0' || tail[i] > '9') return false;
      out = out * 10 + static_cast<uint64_t>(tail[i] - '0');
    }
    return true;
  };
  uint64_t ymd = 0, strike = 0;
  if (!digits(0, 6, ymd) || (tail[6] != 'C' && tail[6] != 'P') || !digits(7, 8, strike))
    return std::nullopt;
  std::string_view root = text.substr(0, text.size() - 15);
  while (!root.empty() && (root.back() == ' ' || root.back() == '\t' || root.back() == '\n' ||
                           root.back() == '\r' || root.back() == '\f' || root.back() == '\v'))
    root.remove_suffix(1);
  if (root.empty() || root.size() > 12) return std::nullopt;
  auto key = contract_key(ymd, strike, tail[6] == 'P');
  if (!key) return std::nullopt;
  return std::make_pair(std::string(root), *key);
}

std::string epoch_day_ymd(int64_t day) { return day_text(day); }

std::string utc_hms_text(int64_t ms) {
  const int64_t s = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  const int64_t t = ((s % 86'400) + 86'400) % 86'400;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", static_cast<int>(t / 3600),
                static_cast<int>(t % 3600 / 60), static_cast<int>(t % 60));
  return buf;
}

}  // namespace kova::summary
