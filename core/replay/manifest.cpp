#include "core/replay/manifest.h"

#include <algorithm>

#include <boost/json/value.hpp>

#include "core/json/json.h"
#include "core/text/query_text.h"
#include "core/text/utf8.h"
#include "core/time/date_text.h"

namespace kova::replay {

namespace bj = boost::json;

WireManifest::WireManifest() = default;
WireManifest::~WireManifest() = default;
WireManifest::WireManifest(WireManifest&&) noexcept = default;
WireManifest& WireManifest::operator=(WireManifest&&) noexcept = default;

namespace {

std::string with_replacement_characters(std::string_view body) {
  std::string out;
  out.reserve(body.size());
  for (size_t i = 0; i < body.size();) {
    const Utf8Char c = utf8_char_at(body, i);
    if (c.len == 1 && static_cast<unsigned char>(body[i]) >= 0x80) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(body.substr(i, c.len));
    }
    i += std::max<size_t>(c.len, 1);
  }
  return out;
}

bool read_count(const bj::value& v, uint64_t& out) {
  if (v.is_int64() && v.get_int64() >= 0) out = static_cast<uint64_t>(v.get_int64());
  else if (v.is_uint64()) out = v.get_uint64();
  else return false;
  return true;
}

bool read_string(const bj::value& v, std::string& out) {
  if (!v.is_string()) return false;
  out = std::string(v.get_string());
  return true;
}

// One entry as a Minute, before the usability checks.
std::optional<Minute> entry_minute(const bj::value& v) {
  Minute m;
  if (v.is_array()) {
    const bj::array& a = v.get_array();
    if (a.size() != 7) return std::nullopt;
    if (!read_string(a[0], m.m) || !read_string(a[1], m.epoch) || !read_count(a[2], m.n0) ||
        !read_count(a[3], m.n1) || !read_count(a[4], m.rows) || !read_count(a[5], m.bytes) ||
        !read_string(a[6], m.file))
      return std::nullopt;
    return m;
  }
  if (!v.is_object()) return std::nullopt;
  bool has_m = false, has_epoch = false, has_file = false;
  for (const auto& kv : v.get_object()) {
    const std::string_view k = kv.key();
    bool ok = true;
    if (k == "m") ok = has_m = read_string(kv.value(), m.m);
    else if (k == "epoch") ok = has_epoch = read_string(kv.value(), m.epoch);
    else if (k == "file") ok = has_file = read_string(kv.value(), m.file);
    else if (k == "n0") ok = read_count(kv.value(), m.n0);
    else if (k == "n1") ok = read_count(kv.value(), m.n1);
    else if (k == "rows") ok = read_count(kv.value(), m.rows);
    else if (k == "bytes") ok = read_count(kv.value(), m.bytes);
    if (!ok) return std::nullopt;
  }
  if (!has_m || !has_epoch || !has_file) return std::nullopt;
  return m;
}

bool usable(const Minute& m) {
  if (!minute_of_day(m.m)) return false;
  if (m.epoch.empty() || m.epoch.size() > 24) return false;
  for (char c : m.epoch)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
  return m.file == m.m + "-" + m.epoch + ".jsonl.gz" && m.bytes <= kMaxMinuteFileBytes;
}

}  // namespace

Result<WireManifest> read_wire_manifest(std::string_view body) {
  auto doc = json::parse_strict(with_replacement_characters(body));
  if (!doc) return tl::unexpected(doc.error());
  WireManifest out;
  const bj::value* day = nullptr;
  const bj::value* minutes = nullptr;
  const bj::value* gaps = nullptr;
  if (doc->is_object()) {
    const bj::object& o = doc->get_object();
    day = o.if_contains("day");
    minutes = o.if_contains("minutes");
    gaps = o.if_contains("gaps");
  } else if (doc->is_array()) {
    const bj::array& a = doc->get_array();
    if (a.size() > 0) day = &a[0];
    if (a.size() > 1) minutes = &a[1];
    if (a.size() > 2) gaps = &a[2];
  } else {
    return fail("the manifest is not an object");
  }
  if (day) {
    if (!day->is_string()) return fail("the manifest's day is not a text");
    out.day = std::string(day->get_string());
  }
  if (minutes) {
    if (!minutes->is_array()) return fail("the manifest's minutes are not a list");
    out.minutes.assign(minutes->get_array().begin(), minutes->get_array().end());
  }
  if (gaps) {
    if (!gaps->is_array()) return fail("the manifest's gaps are not a list");
    out.gap_count = gaps->get_array().size();
  }
  return out;
}

std::optional<Minute> next_valid_minute(const std::vector<bj::value>& entries, size_t* cursor) {
  while (*cursor < entries.size()) {
    auto m = entry_minute(entries[(*cursor)++]);
    if (m && usable(*m)) return m;
  }
  return std::nullopt;
}

std::optional<int> minute_of_day(std::string_view hhmm) {
  if (hhmm.size() != 4) return std::nullopt;
  for (char c : hhmm)
    if (c < '0' || c > '9') return std::nullopt;
  const int hh = (hhmm[0] - '0') * 10 + (hhmm[1] - '0');
  const int mm = (hhmm[2] - '0') * 10 + (hhmm[3] - '0');
  if (hh > 23 || mm > 59) return std::nullopt;
  return hh * 60 + mm;
}

std::optional<std::pair<int64_t, int64_t>> replay_bounds(const DayManifest& manifest) {
  const auto day = parse_date_epoch_day(manifest.day);
  if (!day || manifest.minutes.empty()) return std::nullopt;
  const auto first = minute_of_day(manifest.minutes.front().m);
  const auto last = minute_of_day(manifest.minutes.back().m);
  if (!first || !last) return std::nullopt;
  const int64_t base = *day * 86'400'000;
  return std::make_pair(base + int64_t{*first} * 60'000, base + int64_t{*last} * 60'000 + 60'000);
}

std::vector<Minute> playing_order(std::vector<Minute> minutes) {
  std::vector<const Minute*> by_time;
  for (const Minute& m : minutes) by_time.push_back(&m);
  std::stable_sort(by_time.begin(), by_time.end(), [](const Minute* a, const Minute* b) {
    return *minute_of_day(a->m) < *minute_of_day(b->m);
  });
  std::vector<std::string> epochs;
  for (const Minute* m : by_time)
    if (std::find(epochs.begin(), epochs.end(), m->epoch) == epochs.end()) epochs.push_back(m->epoch);
  auto rank = [&](const Minute& m) {
    return std::find(epochs.begin(), epochs.end(), m.epoch) - epochs.begin();
  };
  std::stable_sort(minutes.begin(), minutes.end(), [&](const Minute& a, const Minute& b) {
    const int ma = *minute_of_day(a.m), mb = *minute_of_day(b.m);
    if (ma != mb) return ma < mb;
    const auto ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb;
    return a.n0 < b.n0;
  });
  std::vector<Minute> out;
  for (Minute& m : minutes)
    if (out.empty() || out.back().file != m.file) out.push_back(std::move(m));
  return out;
}

std::string manifest_path(std::string_view day) {
  return "/api/live/day/manifest?day=" + percent_encode_query(day);
}

std::string minute_file_path(std::string_view day, std::string_view name) {
  return "/api/live/day/file?day=" + percent_encode_query(day) +
         "&name=" + percent_encode_query(name);
}

}  // namespace kova::replay
