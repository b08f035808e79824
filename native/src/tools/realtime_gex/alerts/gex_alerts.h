#pragma once
// The GEX workspace's alert pass: big single prints of the symbol's option
// tape, level touches and crosses, news-risk pop-ups with the banner text,
// and the IV spike alert. One call per frame per pane, on the main thread;
// the state it keeps (a `GexStateMaps` the workspace tool owns) is per
// canonical symbol, shared by every pane of that symbol, and starts over on
// each New York trading day.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/alerts/workspace_alert.h"
#include "core/text/bilingual.h"
#include "native/src/tool/tool.h"

namespace kova {
struct GreeksBoard;
namespace tapeq {
struct PrintsAnswer;
struct TapePrintRecord;
}  // namespace tapeq
}  // namespace kova

namespace kova::tools::realtime_gex {

// ---- settings ----

// The big-flow settings of the pane (keys fa_*, falerts), each number finite
// and not negative or its default.
struct FlowOptions {
  double min_premium = 50'000;
  double min_volume = 0;
  double min_vol_oi = 0;
  double z = 2.5;
  double always = 1'000'000;
  bool spreads = true;
  double notify_min = 250'000;
  bool sound = true;
  double sound_min = 250'000;
};
FlowOptions read_flow_options(const PaneParams& params);
// The record's text form (field names and values), part of the input signature.
std::string flow_options_text(const FlowOptions& o);
bool flow_alerts_on(const PaneParams& params);

// Trade conditions of multi-leg trades: 35, 38, 67, 124 and 130..144.
bool is_spread_condition(std::optional<uint16_t> code);

// ---- inputs ----

// One ready print list of the symbol's lanes. `generation` tells answers of
// one path apart (the response cache's answer count).
struct PrintListInput {
  std::string path;
  uint64_t generation = 0;
  const tapeq::PrintsAnswer* answer = nullptr;
};

struct LevelLine {
  std::string label;
  double price = 0;
};

// An event of the chart-layers answer as the news step reads it.
struct NewsEvent {
  std::string title_en, title_ar;
  int64_t time_ms = 0;
  uint8_t kind = 0;    // 0 economic release, 1 statement, 2 earnings
  uint8_t impact = 1;  // 3 high, 2 medium, 1 other
};
struct EventsInput {
  uint64_t generation = 0;
  std::vector<NewsEvent> events;
};

struct IvReading {
  std::optional<double> iv;
  std::optional<double> spike_threshold;
  bool spike_live = false;
};

struct GexAlertInputs {
  std::string_view symbol;
  const PaneParams* params = nullptr;
  Lang lang = Lang::en;
  std::span<const PrintListInput> print_lists;  // the ready ones
  // The symbol's weekly root ("SPXW"); the headline's root drops trailing "W"s.
  std::string_view weekly_root;
  const GreeksBoard* chain = nullptr;  // open interest; may be null
  std::span<const LevelLine> levels;
  std::optional<double> last_price;
  const EventsInput* events = nullptr;  // null: the events answer is not ready
  const IvReading* iv = nullptr;        // null: the IV answer is not ready
  int64_t now_ms = 0;                   // the pane's clock (replay-aware)
  int64_t wall_ms = 0;                  // the system clock: today's New York day
};

// Where alerts and chimes go. An empty `post` drops the alert (the pane's
// `ChartSources::post_alert` is the live runtime's ring), an empty `play`
// plays the chime's WAV without waiting.
struct GexAlertSinks {
  std::function<void(alerts::WorkspaceAlert)> post;
  std::function<void(std::span<const uint8_t> wav)> play;
};

// Chime numbers: 0 rising (bullish flow), 1 falling (bearish flow, levels,
// IV), 2 triple (high-risk news).
inline constexpr uint32_t kChimeRising = 0;
inline constexpr uint32_t kChimeFalling = 1;
inline constexpr uint32_t kChimeTriple = 2;

// The alert pass's per-symbol state (alerts/alert_state.h); a fresh one
// holds nothing seen.
struct GexStateMaps;

// Runs the four alert kinds in order and returns the news-risk banner text
// in the pane's language, or none. Locks the symbol's alert state in `maps`,
// then its banner state, for the whole call.
std::optional<std::string> run_gex_alerts(GexStateMaps& maps, const GexAlertInputs& in,
                                          const GexAlertSinks& sinks = {});

// ---- texts shared with the table ----

// "{:.0}" of a whole strike, else the shortest decimal form.
std::string gex_strike_text(double strike);
// "$1.25M", "$2K", "$999" by |premium|.
std::string gex_premium_text(double premium);
// The weekly root with its trailing "W"s removed ("SPXW" → "SPX").
std::string gex_root_name(std::string_view weekly_root);
// "0DTE", "{d}DTE" of the expiry day against today; empty when the text is no date.
std::string gex_dte_tag(std::string_view expiry, int64_t today);

// ---- the banner ----

ToolElement news_risk_banner(std::string_view text);

}  // namespace kova::tools::realtime_gex
