#pragma once
// The pieces of the GEX workspace's own-chain view that stand on the pane's
// parameters and a few figures: the explicit and upcoming expiries, the
// range and expiry chips with their badges, the thin-chain test, the IV
// pulse, the regime and net GEX texts, the notes and the layout by pane
// size. Pure but for the chips, which are elements sending pane parameters.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/chain/chain_row_numbers.h"
#include "native/src/tool/tool.h"

namespace kova::tools::realtime_gex {

// `dtes` as day numbers, ascending, unique; pieces that do not read as a
// date are skipped.
std::vector<int64_t> explicit_expiries(const PaneParams& params);
// The rows' expiry days from `today` on, ascending, unique.
std::vector<int64_t> upcoming_expiries(std::span<const ChainRowNumbers> rows, int64_t today);

bool gex_weekly_mode(const PaneParams& params);  // `range` exactly "week"

// The active range chip ("0D", "Wk", "Mo", "3M", "6M", "1Y"); none while
// explicit expiries are set.
std::optional<std::string_view> active_range_chip(const PaneParams& params, bool has_explicit);
// "0DTE" for today, else "{n}D".
std::string expiry_chip_label(int64_t day, int64_t today);
// The `dtes` value after pressing the chip of `day`: removed when listed,
// else appended; dates "YYYY-MM-DD" joined by ",".
std::string toggle_explicit_expiry(const std::vector<int64_t>& listed, int64_t day);

// Open interest plus volume of the rows the levels rest on: the explicit
// expiries' rows; in weekly mode all; else the set's expiry day's rows
// (without one: the rows with no expiry). Thin below 500.
double thin_chain_contracts(std::span<const ChainRowNumbers> rows, const std::vector<int64_t>& explicit_days,
                            bool weekly, std::optional<int64_t> set_expiry);
inline bool chain_is_thin(double contracts) { return contracts < 500; }

struct ColouredText {
  std::string text;
  ui::Color colour;
  friend bool operator==(const ColouredText&, const ColouredText&) = default;
};

// "IV pulse · LABEL · k/n off smile" over the off-smile scores; the threshold
// is 2.0 for "high", 3.0 for "low", else 2.5. None with fewer than 3 strikes.
std::optional<ColouredText> iv_pulse_text(size_t near_strikes, std::span<const double> scores,
                                          std::string_view pulse);

// "+1.25bn", "−0.40bn" (U+2212); "–" without a value.
std::string net_gex_text(std::optional<double> billions);
ui::Color regime_colour(std::string_view regime);
// The backdrop badge of "positive" and "negative"; empty otherwise.
std::string regime_badge(std::string_view regime, std::optional<double> billions);

// "No expiry today for SPY (0DTE shows the closest one: 3 days out)".
std::string no_expiry_today_note(std::string_view symbol, int64_t days_ahead, bool arabic);
// The volume levels' source note; none for source 0 while the live ZQF chain answers.
std::optional<ColouredText> volume_level_source_note(uint8_t source, bool zqf_live, bool arabic);
std::string withheld_levels_note(std::string_view reason, bool arabic);
std::string_view no_expiry_within_five_days_note(bool arabic);

// "{n}DTE" or "weekly"; the chart's DTE label "{n}D" or "ALL".
std::string gex_dte_text(std::optional<int64_t> days);
std::string gex_dte_label(std::optional<int64_t> days);

// The arrangement by pane size (a size not finite counts as 1600 x 1000).
struct GexViewLayout {
  bool compact = false;
  bool chart_only = false;
  bool rail = false;
  bool side_panels = false;     // panels on, wide, at least 900 x 420, settings off
  bool settings_beside = false; // panels on, at least 900 x 420, settings on
  bool settings_compact = false;
  bool lanes = false;           // profile on and at least 560 wide
  bool notes = false;           // the provenance, candle and source notes: at least 520 high
};
GexViewLayout gex_view_layout(const PaneParams& params, float width, float height);

// The workspace toolbars' pill chip: pressing sets every pair together.
ToolElement param_pill_chip(std::string text, bool active, std::vector<std::pair<std::string, std::string>> pairs);
// "✕ KOVA" (rail shown, sets `rail` off) or "▸ KOVA" (sets it on).
ToolElement rail_toggle_button(const PaneParams& params);

// Row 2 of the wide toolbar: "KOVA DTE", the range chips, "All", up to
// eight expiry chips, the "0DTE ONLY" badge and the THIN badge with its
// tooltip.
struct ExpiryChipsInput {
  const PaneParams* params = nullptr;
  std::vector<int64_t> upcoming;
  int64_t today = 0;
  std::optional<double> thin_contracts;  // set when the chain is thin
  bool arabic = false;
};
ToolElement gex_expiry_chips(const ExpiryChipsInput& in);

}  // namespace kova::tools::realtime_gex
