#pragma once
// The alert pass's state, per canonical symbol, and the steps the pass is
// made of (shared by the files of this folder).

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "native/src/tools/realtime_gex/alerts/gex_alerts.h"

namespace kova::tools::realtime_gex {

struct PrintIdentityHash {
  size_t operator()(const std::pair<int64_t, uint32_t>& k) const noexcept {
    return std::hash<int64_t>()(k.first * 1'000'003 + k.second);
  }
};

struct GexAlertState {
  // The previous level check's price per level setting (lmode|ldte|range):
  // panes of one symbol with other level sources keep their own.
  std::map<std::string, double> prev_prices;
  std::unordered_set<std::pair<int64_t, uint32_t>, PrintIdentityHash> seen_prints;
  std::map<std::string, int64_t> level_cooldowns;
  std::set<std::string> news_seen;
  double session_high = 0;
  // Print-list paths whose prints have been learnt once.
  std::set<std::string> primed_paths;
  bool iv_latched = false;
  std::optional<int64_t> day;  // New York trading day of the state
};

struct GexBannerState {
  // The big-flow input signature per settings text.
  std::map<std::string, uint64_t> flow_signatures;
  std::optional<std::string> banner;
  std::optional<uint64_t> events_generation;
  int64_t events_second = 0;
};

// Locked in this order: alert_lock, then banner_lock (then the alert ring's).
struct GexStateMaps {
  std::mutex alert_lock;
  std::unordered_map<std::string, GexAlertState> alerts;
  std::mutex banner_lock;
  std::unordered_map<std::string, GexBannerState> banners;
};

std::string_view gex_param(const PaneParams& params, std::string_view key);

// A new New York day empties what belongs to the old one.
void start_trading_day(GexAlertState& st, int64_t today);
void play_chime(const GexAlertSinks& sinks, uint32_t chime);
void post_alert(const GexAlertSinks& sinks, alerts::WorkspaceAlert alert);

void run_big_flow_pass(GexAlertState& st, GexBannerState& banner, const GexAlertInputs& in,
                       const GexAlertSinks& sinks, int64_t today);
void run_level_alerts(GexAlertState& st, const GexAlertInputs& in, const GexAlertSinks& sinks);
std::optional<std::string> run_news_and_iv(GexAlertState& st, GexBannerState& banner, const GexAlertInputs& in,
                                           const GexAlertSinks& sinks);

}  // namespace kova::tools::realtime_gex
