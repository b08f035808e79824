#include "core/market/data_envelope.h"

#include <algorithm>

#include <boost/json.hpp>

#include "core/base/hash.h"
#include "core/chain/chain_store.h"
#include "core/json/json.h"
#include "core/live/feed_helpers.h"
#include "core/time/date_text.h"
#include "core/time/market_calendar.h"
#include "platform/clock.h"

namespace kova {

namespace {

uint64_t envelope_fingerprint(const boost::json::value& answer) {
  if (const auto* obj = answer.if_object()) {
    boost::json::object kept;
    for (const auto& kv : *obj) {
      const std::string_view key = kv.key();
      if (key == "as_of" || key == "age_sec" || key == "timestamp" || key == "server_time" || key == "generated_at") {
        continue;
      }
      kept.emplace(key, kv.value());
    }
    return siphash13(json::write(kept), 0, 0);
  }
  return siphash13(json::write(answer), 0, 0);
}

bool envelope_kept_path(std::string_view path) {
  return path.starts_with("/api/") || path.starts_with("push:") || path.starts_with("local:levels/");
}

bool envelope_legacy_feed(std::string_view path) {
  return path.starts_with("/api/legacy-zqf/") || path.starts_with("/api/zqf-flow/") ||
         path.find("source=zqf_legacy") != std::string_view::npos;
}

}  // namespace

std::optional<int64_t> answer_as_of_ms(const boost::json::value& answer) {
  const auto* obj = answer.if_object();
  if (!obj) return std::nullopt;
  for (const char* key : {"as_of", "generated_at", "updated_at", "trades_as_of"}) {
    const auto* v = obj->if_contains(key);
    if (!v || !v->is_string()) continue;
    if (const auto ms = timestamp_text_ms(v->get_string())) return ms;
  }
  const auto* rows = obj->if_contains("rows");
  if (!rows || !rows->is_array()) return std::nullopt;
  std::optional<int64_t> latest;
  for (const auto& row : rows->get_array()) {
    const auto* r = row.if_object();
    if (!r) continue;
    const auto* d = r->if_contains("obs_date");
    if (!d || !d->is_string() || d->get_string().size() < 10) continue;
    if (const auto day = parse_date_epoch_day(std::string_view(d->get_string()).substr(0, 10))) {
      latest = std::max(latest.value_or(INT64_MIN), *day);
    }
  }
  if (!latest) return std::nullopt;
  const int64_t midnight = *latest * 86'400;
  const int64_t ny_midnight = ny_utc_offset(midnight + 18'000) == -18'000 ? midnight + 18'000 : midnight + 14'400;
  return (ny_midnight + 16 * 3600) * 1000;
}

void DataEnvelopeStore::record(std::string_view path, const boost::json::value& answer) {
  if (!envelope_kept_path(path)) return;
  const int64_t now = clock_.wall_ms();
  const uint64_t fingerprint = envelope_fingerprint(answer);
  std::optional<int64_t> earliest;
  if (envelope_legacy_feed(path)) {
    if (const auto* obj = answer.if_object()) {
      if (const auto* data = obj->if_contains("data"); data && data->is_array()) {
        for (const auto& row : data->get_array()) {
          if (const auto day = live::row_expiry_day(row)) earliest = std::min(earliest.value_or(INT64_MAX), *day);
        }
      }
    }
  }
  const auto as_of = answer_as_of_ms(answer);
  const auto* obj = answer.if_object();
  const auto* stale = obj ? obj->if_contains("stale") : nullptr;
  std::lock_guard lock(mu_);
  auto it = stamps_.find(std::string(path));
  if (it == stamps_.end()) {
    if (stamps_.size() >= kMaxPaths) {
      stamps_.erase(std::min_element(stamps_.begin(), stamps_.end(), [](const auto& a, const auto& b) {
        return a.second.seen_ms < b.second.seen_ms;
      }));
    }
    it = stamps_.emplace(std::string(path), DataEnvelope{}).first;
    it->second.path = std::string(path);
  }
  auto& e = it->second;
  if (e.fingerprint != fingerprint || e.changed_ms == 0) {
    e.fingerprint = fingerprint;
    e.changed_ms = now;
  }
  e.seen_ms = now;
  e.as_of_ms = as_of;
  e.stale = stale && stale->is_bool() && stale->get_bool();
  e.earliest_expiry_day = earliest;
}

std::optional<DataEnvelope> DataEnvelopeStore::get(std::string_view path) const {
  std::lock_guard lock(mu_);
  const auto it = stamps_.find(std::string(path));
  if (it == stamps_.end()) return std::nullopt;
  return it->second;
}

DataEnvelopeStore& data_envelope_store() {
  static DataEnvelopeStore store(system_clock());
  return store;
}

}  // namespace kova
