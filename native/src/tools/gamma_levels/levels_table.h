#pragma once
// The gamma levels table every gamma pane on the level road draws: the
// provenance and legend lines, the level tiles (walls with their secondary
// notes), the model note and the per-strike chart; and the small pieces the
// Gamma Levels view shares with it (the wall tile with a note, the
// secondary-wall marks, the pane view by level state, the agents'
// provenance note).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/json/fwd.hpp>

#include "core/levels/levels_answer.h"
#include "native/src/charts/level_road.h"
#include "native/src/charts/line_chart.h"
#include "native/src/charts/strike_bars.h"
#include "native/src/tool/tool.h"

namespace kova {
class DeviceLevels;
}

namespace kova::tools::gamma_levels {

// The table's chart: 0 the strike ladder; 1 and 2 the strike-bar panels.
enum class TableVariant : uint8_t { ladder = 0, vol_oi_gamma = 1, oi_gamma = 2 };

// The names of the members named SPX, NDX or RUT whose price-only flag (a
// member that brings its price but no option rows) equals `price_only`.
std::vector<std::string> am_monthly_members(const std::vector<LevelMember>& members, bool price_only);

// The members line and the AM-monthlies line of a consolidated answer (the
// second empty when no member is named SPX, NDX or RUT).
std::string members_line(const std::vector<LevelMember>& members, bool arabic);
std::string am_monthlies_line(const std::vector<LevelMember>& members, bool arabic);

// The call wall's secondary mark first, then the put wall's, at 55 % alpha.
std::vector<charts::ChartMark> ladder_next_wall_marks(const std::optional<SecondaryMarker>& call,
                                                      const std::optional<SecondaryMarker>& put);

// The wall tile's sub-line: "next {}" or the across text of the side.
std::string secondary_sub_line(const SecondaryMarker& m, bool is_call, std::string_view strike_text, bool arabic);

// A stat block, with the sub-line under it (size 9, grey) whose hover shows
// the explanation when a note is given.
struct TileNote {
  std::string sub_line;
  std::string explanation;
};
ToolElement stat_block_with_note(std::string_view caption, std::string_view value, ui::Color colour,
                                 const std::optional<TileNote>& note);

// The device levels' one-book mode: the hold pass selects by root, each
// futures options book taking one live key, so the device computes one book
// per key. Copied from the device-levels record under its lock alone.
struct OneBookState {
  bool on = false;
  std::vector<std::string> books;  // the books being computed now
  int64_t read_every_ms = 10'000;  // how often the device levels read at `path` is refreshed
};
OneBookState one_book_state(DeviceLevels& levels, std::string_view path);

// The header's provenance line of the levels answer at `path` with its colour,
// read from the pane's device levels (`ctx.device_levels`; none: a device
// path's inputs are not held and the platform's levels are the platform's).
std::pair<std::string, ui::Color> levels_provenance(const ViewCtx& ctx, std::string_view path, int64_t now_ms);

// The header's provenance line of a device levels path whose inputs are held.
std::string device_provenance_text(size_t expiries, double oldest_quoted_s, const OneBookState& one_book, bool arabic);
// The line of a platform path while the device could compute book `book`.
std::string platform_provenance_text(std::string_view book, bool wanted, const OneBookState& one_book, bool arabic);

// The regime colour: teal for "positive", salmon for "negative", else grey.
ui::Color regime_colour(std::string_view regime);

// The pane's toolbar on the level road: the source pickers folded.
ToolElement level_toolbar(const ViewCtx& ctx, std::vector<ToolElement> extra);

// The strike-bar chart of variants 1 and 2 over the price's strike window:
// volume (variant 1 only), open interest (puts negated) and net GEX panels;
// variant 2 runs its strikes up the side.
charts::StrikeBarsChart levels_strike_bars(const std::vector<ProfileRow>& profile, double price, TableVariant variant,
                                           std::string_view symbol, bool ar);

ToolElement gamma_levels_table(const ViewCtx& ctx, std::string_view path, TableVariant variant,
                               std::vector<ToolElement> extra);

// Every state but the pane's own chain; none for OwnChain.
std::optional<ToolElement> levels_pane_view(const ViewCtx& ctx, const charts::LevelState& state,
                                            TableVariant variant, std::vector<ToolElement> extra);

// The agents' provenance object of the levels answer at `path`; none while
// it is not ready.
std::optional<boost::json::object> levels_source_note(const ViewCtx& ctx, std::string_view path);

}  // namespace kova::tools::gamma_levels
