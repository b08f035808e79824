#pragma once
// The level road: a pane's two level settings (lmode, the source; ldte, the
// expiry set) turned into the level reads it must fetch and the level state
// it shows, and the shared reader of level answers every level pane's parse
// offers its answers to first.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <boost/json/fwd.hpp>

#include "core/chart/etf_proxy.h"
#include "core/family/level_source.h"
#include "core/family/price_check.h"
#include "native/src/tool/tool.h"

namespace kova::charts {

// The pane's effective source: lmode read by `parse_level_source`, kept only
// when the symbol is offered it, else Auto.
LevelSource level_mode_setting(const ReadParams& params);

// "0dte" and "weekly" exactly; anything else "all".
std::string_view expiry_set_text(std::string_view text);

// The value of `name` in a query text cut at every "?" and "&" (no
// percent-decoding); none when no piece starts "name=".
std::optional<std::string_view> query_param_value(std::string_view text, std::string_view name);

// The futures root whose device levels back a source kind of the symbol:
// consolidated (the family's futures-only root, else the futures root of a
// futures-session group) or futures (the family's futures root); none for
// any other kind or symbol.
struct LevelSourceSymbol {
  std::string root;
  bool consolidated = false;
  friend bool operator==(const LevelSourceSymbol&, const LevelSourceSymbol&) = default;
};
std::optional<LevelSourceSymbol> level_source_symbol(std::string_view symbol, LevelSource mode);

namespace level_state {
struct OwnChain {};
struct Show {
  std::string path;
};
struct Failed {
  std::string text;
};
struct Waiting {
  std::string path;
};
}  // namespace level_state
using LevelState = std::variant<level_state::OwnChain, level_state::Show, level_state::Failed, level_state::Waiting>;

struct LevelRequests {
  std::vector<ReadRequest> reads;  // every 20 s
  LevelState state;
};

// The pane's level reads and state, deciding auto against `answers` (the
// view's cache, or the answers handed to `reads_with_answers`). A missing,
// failed or mistyped levels answer counts as Waiting. `now_ms` decides the
// futures-closed notice. `device` is the device levels engine the pane reads
// (its `ReadParams` or `ViewCtx` `device_levels`): it takes the pane's wants
// and tells when its own answer stands in for the platform's; null: no
// device levels.
LevelRequests level_requests_for_pane(std::string_view symbol, const PaneParams& params, bool arabic,
                                      const Answers& answers, int64_t now_ms, DeviceLevels* device);
// The same for a pane's view: its symbol, parameters (none: empty),
// language, answers and device levels.
LevelRequests level_requests_for_view(const ViewCtx& ctx, int64_t now_ms);

// The extra reads of a level pane: the same decisions as
// `level_requests_for_pane` (so the device's level wishes are registered),
// answering only when mode auto's answer asks for the client path and the
// symbol's own chain serves it: then the platform path every 20 s.
std::vector<ReadRequest> level_extra_reads(const ReadParams& params, const Answers& answers);

// The path the state shows or waits for, when it has one.
std::optional<std::string_view> level_state_path(const LevelState& state);

// The futures-closed notice when it applies to the symbol, else `text`.
std::string level_status_text(std::string_view symbol, LevelSource mode, bool arabic, int64_t now_ms,
                              std::string_view text);

// The daily closes of an ETF-scale bars answer (model of the "&ref=scale" reads).
using ScaleBars = std::vector<chart::DailyClose>;

// A pushed chain path: an empty model; an equity-bars "&ref=scale" path: its
// `ScaleBars`; a "/api/levels" path: the `LevelsAnswer` or its error text
// (cleaned); any other path: none (the caller parses it). Pure: the parse
// steps hand the result to `remember_level_answer`.
std::optional<ParsedAnswer> parse_level_answer(std::string_view path, const boost::json::value& body);

// A consolidated platform answer lends its zero gammas to the device's own
// levels: when `parsed` is a `LevelsAnswer` of a "/api/levels" path with
// "mode=consolidated" and a symbol, `levels` remembers its groups' zero
// gammas under the symbol and the path's expiry set. Anything else, or a null
// engine, is left alone. Any thread. Read steps call it through
// `parse_and_lend`.
void remember_level_answer(DeviceLevels* levels, std::string_view path, const ParsedAnswer& parsed);

// What every step that parses a tool's answer calls (the read planner's
// jobs, the agents' platform and pushed reads): `parse()` (a `ParsedAnswer`),
// then its lending to `levels` (`remember_level_answer` under `path`).
template <class Parse>
ParsedAnswer parse_and_lend(DeviceLevels* levels, std::string_view path, Parse&& parse) {
  ParsedAnswer parsed = std::forward<Parse>(parse)();
  remember_level_answer(levels, path, parsed);
  return parsed;
}
// The tool's own parse of `body` for `read`, lent the same way.
ParsedAnswer parse_and_lend(DeviceLevels* levels, const Tool& tool, const ReadRequest& read,
                            const boost::json::value& body);

// The pane's level set from the answer at `path`: "Reading the levels…"
// while missing, the answer's cleaned error text when failed, "No level
// groups." without a group; else the "all" group (or the first) on the
// symbol's scale with the relation used.
struct PaneLevelSet {
  LevelGroup levels;
  const LevelsAnswer* answer = nullptr;
  std::optional<PriceRelation> relation;
};
std::variant<PaneLevelSet, std::string> pick_level_group(const Answers& answers, std::string_view symbol,
                                                         std::string_view path, bool arabic,
                                                         const std::optional<PriceBasis>& basis);

}  // namespace kova::charts

namespace kova::charts {

// The label of a level source for the symbol in the pane's language.
std::string level_source_label(std::string_view symbol, LevelSource source, bool arabic);

// The source picker (lmode) when the symbol is offered two sources or more,
// and the expiry-set picker (ldte) when the pane's level state is not its
// own chain (decided as `level_requests_for_pane` with `device`).
std::vector<ToolElement> level_source_pickers(std::string_view symbol, const PaneParams& params, bool arabic,
                                              const Answers& answers, int64_t now_ms, DeviceLevels* device);
// The same for a pane's view, read as `level_requests_for_view`.
std::vector<ToolElement> level_source_pickers_for_view(const ViewCtx& ctx, int64_t now_ms);

}  // namespace kova::charts
