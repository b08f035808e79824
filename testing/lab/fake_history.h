#pragma once
// A stand-in for the platform's history bundle and the terminal's lab host.
//
// SyntheticBundle makes a seeded bundle of one symbol: 5-minute bars of every
// US trading day (both daylight-time changes, 13:00 half days, a few missing
// bars, a few rows known only after their close), the three options buckets
// stamped at each bar's close, and the flow stamped at each bar's start.
// FakeHistoryHost serves it page by page as the platform does (15,000-row
// pages, "next_offset", "clamped_to_held", "dates_not_held", "out_of_scope",
// 429 once the daily allowance of pages is spent), logs every call, reads its
// time from a ManualClock and checks that the lab state's lock is free while
// it is asked. Header-only so that tests and benchmarks can both use it.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json.hpp>

#include "core/lab/data/page_table.h"
#include "core/lab/lab_host.h"
#include "core/lab/lab_state.h"
#include "core/time/market_calendar.h"
#include "platform/clock.h"

namespace kova::testing {

struct SyntheticBundleOptions {
  std::string symbol = "SPY";
  int64_t first_day = 19360;  // 2023-01-03
  int64_t last_day = 20437;   // 2025-12-15
  uint64_t seed = 1;
  double missing_bar_share = 0.002;
  double late_known_share = 0.001;
};

class SyntheticBundle {
 public:
  struct Bar {
    int64_t ts;
    double open, high, low, close, volume, vwap;
    int64_t known_at;
  };
  struct Snapshot {
    int64_t ts;
    double values[12];  // dte, spot, atm_iv, rr_25d, bf_25d, net_gex, gamma_flip, call_wall, put_wall, net_dex, net_vanna, net_charm
    int64_t known_at;
  };
  struct FlowRow {
    int64_t ts;
    double net, bought, sold, call, put, total;
    int64_t known_at;
  };

  explicit SyntheticBundle(SyntheticBundleOptions o = {}) : options_(std::move(o)) { generate(); }

  const SyntheticBundleOptions& options() const { return options_; }
  const std::vector<Bar>& bars() const { return bars_; }
  const std::vector<Snapshot>& snapshots(int bucket) const { return snaps_[bucket]; }
  const std::vector<FlowRow>& flow() const { return flow_; }

  // The JSON cells of one row of a dataset ("bars", "options" with a bucket
  // 0-2, "flow") for the asked fields, in their order.
  boost::json::array row(std::string_view dataset, int bucket, std::size_t i,
                         const std::vector<std::string>& fields) const {
    boost::json::array out;
    for (const std::string& f : fields) out.push_back(cell(dataset, bucket, i, f));
    return out;
  }
  std::size_t count(std::string_view dataset, int bucket) const {
    return dataset == "bars" ? bars_.size() : dataset == "flow" ? flow_.size() : snaps_[bucket].size();
  }
  int64_t stamp(std::string_view dataset, int bucket, std::size_t i) const {
    return dataset == "bars" ? bars_[i].ts : dataset == "flow" ? flow_[i].ts : snaps_[bucket][i].ts;
  }

 private:
  static constexpr const char* kSnapshotFields[12] = {"dte",        "spot",      "atm_iv",   "rr_25d",
                                                      "bf_25d",     "net_gex",   "gamma_flip", "call_wall",
                                                      "put_wall",   "net_dex",   "net_vanna", "net_charm"};

  boost::json::value cell(std::string_view dataset, int bucket, std::size_t i, std::string_view f) const {
    if (dataset == "bars") {
      const Bar& b = bars_[i];
      if (f == "ts") return b.ts;
      if (f == "known_at") return b.known_at;
      if (f == "open") return b.open;
      if (f == "high") return b.high;
      if (f == "low") return b.low;
      if (f == "close") return b.close;
      if (f == "volume") return b.volume;
      if (f == "vwap") return b.vwap;
      if (f == "quality") return "ok";
      return nullptr;
    }
    if (dataset == "flow") {
      const FlowRow& r = flow_[i];
      if (f == "ts") return r.ts;
      if (f == "known_at") return r.known_at;
      if (f == "net_premium") return r.net;
      if (f == "bought_premium") return r.bought;
      if (f == "sold_premium") return r.sold;
      if (f == "call_premium") return r.call;
      if (f == "put_premium") return r.put;
      if (f == "total_premium") return r.total;
      return nullptr;
    }
    const Snapshot& s = snaps_[bucket][i];
    if (f == "ts") return s.ts;
    if (f == "known_at") return s.known_at;
    if (f == "bucket") return bucket == 0 ? "front" : bucket == 1 ? "week" : "month";
    for (int k = 0; k < 12; ++k)
      if (f == kSnapshotFields[k]) return s.values[k];
    return nullptr;
  }

  void generate() {
    std::mt19937_64 rng(options_.seed);
    std::normal_distribution<double> z(0.0, 1.0);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    double price = 400.0, iv = 0.16;
    const int64_t options_from = 20059, flow_from = 20780;
    for (int64_t day = options_.first_day; day <= options_.last_day; ++day) {
      if (!is_us_trading_day(day)) continue;
      price *= std::exp(0.004 * z(rng));  // the overnight gap
      const int64_t noon_utc = day * 86'400'000 + 12 * 3'600'000;
      const int64_t offset_ms = ny_utc_offset(noon_utc / 1000) * 1000;
      const int64_t open_ms = day * 86'400'000 + (9 * 60 + 30) * 60'000 - offset_ms;
      const int bars = is_us_half_day(day) ? 42 : 78;
      for (int b = 0; b < bars; ++b) {
        const int64_t start = open_ms + int64_t{b} * 300'000;
        const double open = price;
        price *= std::exp(0.0012 * z(rng));
        iv = std::clamp(iv + 0.002 * z(rng), 0.08, 0.6);
        if (u(rng) < options_.missing_bar_share) continue;
        const double high = std::max(open, price) * (1.0 + 0.0004 * u(rng));
        const double low = std::min(open, price) * (1.0 - 0.0004 * u(rng));
        const int64_t close_ms = start + 300'000;
        const int64_t known = u(rng) < options_.late_known_share ? close_ms + 60'000 : close_ms;
        bars_.push_back({start, open, high, low, price, std::floor(50'000 + 20'000 * u(rng)),
                         (open + high + low + price) / 4.0, known});
        if (day >= options_from)
          for (int k = 0; k < 3; ++k) {
            const double biv = iv * (1.0 + 0.05 * k);
            snaps_[k].push_back({close_ms,
                                 {double(k == 0 ? 1 : k == 1 ? 7 : 30), price, biv, -0.02 + 0.01 * z(rng),
                                  0.005 * u(rng), 2e9 * z(rng), price * (1.0 + 0.01 * z(rng)), price * 1.02,
                                  price * 0.98, 5e9 * z(rng), z(rng), z(rng)},
                                 close_ms});
          }
        if (day >= flow_from) {
          const double bought = 1e6 * (1.0 + u(rng)), sold = 1e6 * (1.0 + u(rng));
          const double call = 1e6 * (0.5 + u(rng)), put = 1e6 * (0.5 + u(rng));
          flow_.push_back({start, bought - sold, bought, sold, call, put, bought + sold, close_ms});
        }
      }
    }
  }

  SyntheticBundleOptions options_;
  std::vector<Bar> bars_;
  std::vector<Snapshot> snaps_[3];
  std::vector<FlowRow> flow_;
};

inline std::string percent_decode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// A lab host over a SyntheticBundle.
class FakeHistoryHost final : public lab::LabHost {
 public:
  FakeHistoryHost(const SyntheticBundle& bundle, ManualClock& clock) : bundle_(bundle), clock_(clock) {}

  // Script: the answer for the n-th request (0-based, counted over the
  // host's life) instead of a page.
  void script(std::size_t call, uint16_t status, boost::json::value body) {
    std::lock_guard l(mu_);
    scripted_[call] = lab::HistoryAnswer{status, std::move(body)};
  }
  // After this many pages served, every request gets 429 "daily_allowance_used".
  void set_page_allowance(std::optional<std::size_t> pages) {
    std::lock_guard l(mu_);
    allowance_ = pages;
    served_ = 0;
  }
  // The last day the platform holds (later days are clamped or not held).
  void set_held_to(std::optional<int64_t> day) {
    std::lock_guard l(mu_);
    held_to_ = day;
  }
  void set_page_rows(std::size_t rows) { page_rows_ = rows; }
  // Checks on every request that this lab state's lock is free.
  void watch_lock(lab::LabState* state) { watched_ = state; }

  std::vector<std::string> calls() const {
    std::lock_guard l(mu_);
    return calls_;
  }
  std::vector<std::pair<std::string, std::string>> events() const {
    std::lock_guard l(mu_);
    return events_;
  }
  bool lock_was_held_during_a_request() const { return lock_held_.load(); }
  void clear_calls() {
    std::lock_guard l(mu_);
    calls_.clear();
  }

  lab::LabResult<lab::HistoryAnswer> lab_history_get(std::string_view path) override {
    if (watched_) {
      // Another thread must be able to take the lock while the platform is asked.
      auto free = std::async(std::launch::async, [s = watched_] {
        lab::LabBook b = lab::lock_lab_book(*s);
        return true;
      });
      if (free.wait_for(std::chrono::seconds(5)) != std::future_status::ready) lock_held_ = true;
      else free.get();
    }
    if (auto ok = lab::check_lab_history_path(path); !ok) return tl::unexpected(ok.error());
    std::lock_guard l(mu_);
    const std::size_t n = requests_++;
    calls_.emplace_back(path);
    if (auto it = scripted_.find(n); it != scripted_.end()) return it->second;
    if (allowance_ && served_ >= *allowance_)
      return lab::HistoryAnswer{429, boost::json::object{{"ok", false}, {"reason", "daily_allowance_used"}}};
    ++served_;
    return serve(path);
  }
  int64_t wall_clock_ms() override { return clock_.wall_ms(); }
  lab::MemberIdentity lab_member_identity() override { return {true, 42}; }
  std::optional<lab::LabStoreKey> lab_history_key(uint64_t) override { return std::nullopt; }
  void note_lab_event_for_agents(std::string_view kind, std::string_view detail) override {
    std::lock_guard l(mu_);
    events_.emplace_back(kind, detail);
  }
  std::size_t lab_worker_count() override { return 2; }

 private:
  lab::HistoryAnswer serve(std::string_view path) const {
    std::map<std::string, std::string> q;
    std::string_view query = path.substr(path.find('?') + 1);
    while (!query.empty()) {
      const std::size_t amp = std::min(query.find('&'), query.size());
      const std::string_view kv = query.substr(0, amp);
      const std::size_t eq = kv.find('=');
      q[std::string(kv.substr(0, eq))] = percent_decode(eq == std::string_view::npos ? "" : kv.substr(eq + 1));
      query.remove_prefix(std::min(amp + 1, query.size()));
    }
    const std::string dataset = q["dataset"];
    const int bucket = q["bucket"] == "week" ? 1 : q["bucket"] == "month" ? 2 : 0;
    if (q["symbol"] != bundle_.options().symbol)
      return {403, boost::json::object{{"ok", false}, {"error", "out_of_scope"},
                                       {"message_en", "This symbol is not part of the history bundle."}}};
    auto from = lab::parse_ymd_date(q["from"]), to = lab::parse_ymd_date(q["to"]);
    if (!from || !to || (dataset != "bars" && dataset != "options" && dataset != "flow"))
      return {400, boost::json::object{{"ok", false}, {"error", "bad_request"}}};
    bool clamped = false;
    if (held_to_ && *to > *held_to_) {
      if (*from > *held_to_)
        return {404, boost::json::object{{"ok", false}, {"reason", "dates_not_held"}}};
      to = held_to_;
      clamped = true;
    }
    std::vector<std::string> fields;
    std::string_view fl = q["fields"];
    while (true) {
      const std::size_t c = fl.find(',');
      fields.emplace_back(fl.substr(0, c));
      if (c == std::string_view::npos) break;
      fl.remove_prefix(c + 1);
    }
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < bundle_.count(dataset, bucket); ++i) {
      const int64_t d = ny_day_from_ms(bundle_.stamp(dataset, bucket, i));
      if (d >= *from && d <= *to) rows.push_back(i);
    }
    const std::size_t offset = std::stoull(q["offset"]);
    const std::size_t limit = std::min<std::size_t>(std::stoull(q["limit"]), page_rows_);
    boost::json::array out_rows;
    for (std::size_t k = offset; k < rows.size() && k < offset + limit; ++k)
      out_rows.push_back(bundle_.row(dataset, bucket, rows[k], fields));
    boost::json::array cols;
    for (const std::string& f : fields) cols.emplace_back(f);
    boost::json::object meta;
    if (offset + limit < rows.size()) meta["next_offset"] = offset + limit;
    if (clamped) {
      meta["clamped_to_held"] = true;
      meta["held"] = boost::json::object{{"to", day_text(*held_to_)}};
    }
    return {200, boost::json::object{{"ok", true}, {"columns", cols}, {"rows", out_rows}, {"meta", meta}}};
  }

  const SyntheticBundle& bundle_;
  ManualClock& clock_;
  mutable std::mutex mu_;
  std::vector<std::string> calls_;
  std::vector<std::pair<std::string, std::string>> events_;
  std::map<std::size_t, lab::HistoryAnswer> scripted_;
  std::optional<std::size_t> allowance_;
  std::size_t served_ = 0;
  std::size_t requests_ = 0;  // every request, not cleared with the log
  std::optional<int64_t> held_to_;
  std::size_t page_rows_ = 15'000;
  lab::LabState* watched_ = nullptr;
  std::atomic<bool> lock_held_{false};
};

// A history store kept in memory, for the store path of the download.
class MemoryRecordStore final : public lab::LabRecordStore {
 public:
  std::optional<std::string> read_lab_record(std::string_view key) override {
    auto it = records.find(std::string(key));
    return it == records.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  bool write_lab_record(std::string_view key, std::string_view bytes) override {
    if (fail_writes) return false;
    records[std::string(key)] = std::string(bytes);
    return true;
  }
  std::map<std::string, std::string> records;
  bool fail_writes = false;
};

}  // namespace kova::testing
