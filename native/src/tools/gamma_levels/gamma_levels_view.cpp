#include <cmath>

#include <boost/json/value.hpp>
#include <fmt/format.h>

#include "core/family/family_levels.h"
#include "core/levels/level_format.h"
#include "core/greeks/greeks_board.h"
#include "native/src/charts/chain_status.h"
#include "native/src/charts/chart_sources.h"
#include "native/src/charts/level_road.h"
#include "native/src/charts/strike_ladder.h"
#include "native/src/shell/pane_view_kit.h"
#include "native/src/shell/text_widgets.h"
#include "native/src/tools/gamma_levels/gamma_levels.h"
#include "native/src/tools/gamma_levels/levels_table.h"
#include "toolkit/widget/row.h"

namespace kova::tools::gamma_levels {

namespace gamma_view_detail {

using namespace pane_view;

std::string fixed_or_dash(std::optional<double> v, int decimals) {
  if (!v || !std::isfinite(*v)) return "\u2013";
  return format_fixed(round_to(*v, decimals), decimals);
}

std::string whole(double v) { return format_fixed(round_to(v, 0), 0); }

boost::json::value num(std::optional<double> v) {
  if (v && std::isfinite(*v)) return *v;
  return nullptr;
}

boost::json::value marker_json(const std::optional<SecondaryMarker>& m) {
  if (!m) return nullptr;
  return secondary_marker_to_json(*m);
}

ToolElement wall(std::string_view caption, std::optional<double> v, const std::optional<SecondaryMarker>& m,
                 bool is_call, ui::Color colour, bool ar) {
  std::optional<TileNote> note;
  if (m) {
    const std::string strike = whole(m->strike);
    note = TileNote{secondary_sub_line(*m, is_call, strike, ar), secondary_level_note(*m, is_call, strike, ar)};
  }
  return stat_block_with_note(caption, fixed_or_dash(v, 0), colour, note);
}

}  // namespace gamma_view_detail

std::string net_gex_text(std::optional<double> bn) {
  if (!bn || !std::isfinite(*bn)) return "\u2013";
  const double r = round_to(*bn, 2);
  return (r >= 0 ? "+" : "") + format_fixed(r, 2) + "B";
}

ToolElement gamma_levels_view(const ViewCtx& ctx) {
  namespace d = gamma_view_detail;
  const bool ar = ctx.lang == Lang::ar;
  const charts::LevelRequests lr = charts::level_requests_for_view(ctx, ctx.wall_s() * 1000);
  if (std::optional<ToolElement> road = levels_pane_view(ctx, lr.state, TableVariant::ladder, {}))
    return std::move(*road);

  const ShownLevels shown = shown_levels(ctx);
  if (!shown.levels) {
    if (shown.iv_error) return muted_note_or_loading<PaneMsg>(std::string_view(*shown.iv_error), ar);
    return muted_note_or_loading<PaneMsg>(std::nullopt, ar);
  }
  const GexLevels& g = *shown.levels;
  ui::Column<PaneMsg> col;
  col.spacing(6).width(ui::Length::fill()).height(ui::Length::fill());
  col.push(level_toolbar(ctx, {}));
  const bool auto_mode = charts::level_mode_setting(ctx.read_params()) == LevelSource::Auto;
  col.push(d::line(auto_mode ? d::tr(ar,
                                     "AUTO · the US session: this symbol's own option chain (outside the "
                                     "session the futures options, converted)",
                                     "تلقائي · الجلسة الأمريكية: سلسلة خيارات هذا الرمز (خارج الجلسة خيارات "
                                     "العقود الآجلة، محوّلة)")
                             : d::tr(ar, "This symbol's own option chain", "سلسلة خيارات هذا الرمز"),
                   10, d::kMuted));

  // The stable chain's freshness and the greeks provenance.
  const std::vector<ReadRequest> reads = gamma_levels_reads(ctx.read_params());
  std::optional<chainnote::ChainFreshness> marks;
  if (reads.size() >= 3) {
    const ModelLookup<StableChainAnswer> chain = typed_answer<StableChainAnswer>(ctx, reads[1].path);
    const ModelLookup<GreeksBoard> greeks = typed_answer<GreeksBoard>(ctx, reads[2].path);
    const GreeksBoard* board = greeks.ready() ? greeks.model : nullptr;
    if (chain.ready()) {
      std::optional<chainnote::FreshnessQuote> quote;
      if (const std::optional<SymbolQuote> q = charts::chart_quote(ctx.chart_sources, ctx.symbol))
        quote = chainnote::FreshnessQuote{q->price, q->state, q->source == "reference"};
      marks = chainnote::chain_freshness_marks(chain.model->summary,
                                               charts::chart_now_ms(ctx.chart_sources), quote);
      col.push(charts::chain_status_line(board, shown.device_live, *marks, chain.model->chain.stamp,
                                         ctx.lang, ctx.chart_sources));
    } else if (chain.failed() && chain.error.text == kWrongModelType) {
      col.push(muted_note<PaneMsg>(kWrongModelType));
    }
  }

  ui::Row<PaneMsg> tiles;
  tiles.spacing(16);
  if (marks && marks->time && !shown.device_live)
    tiles.push(stat_block<PaneMsg>(d::tr(ar, "Chain price", "سعر السلسلة"),
                                   format_fixed(round_to(g.spot, 2), 2) + " · " + chainnote::chain_freshness_badge(*marks, ar),
                                   d::kOrange));
  else
    tiles.push(stat_block<PaneMsg>(d::tr(ar, "Price", "السعر"), format_fixed(round_to(g.spot, 2), 2), d::kLight));
  tiles.push(stat_block<PaneMsg>(d::tr(ar, "Net GEX", "صافي جاما"), net_gex_text(g.net_gex_bn), regime_colour(g.regime)));
  tiles.push(stat_block<PaneMsg>(d::tr(ar, "Flip", "الانقلاب"), d::fixed_or_dash(g.gamma_flip, 0), d::kAmber));
  tiles.push(d::wall(d::tr(ar, "Call wall", "جدار الشراء"), g.call_wall, g.call_wall_secondary, true, d::kTeal, ar));
  tiles.push(d::wall(d::tr(ar, "Put wall", "جدار البيع"), g.put_wall, g.put_wall_secondary, false, d::kRed, ar));
  tiles.push(stat_block<PaneMsg>("IV", d::fixed_or_dash(g.implied_volatility, 1), d::kLight));
  tiles.push(stat_block<PaneMsg>(d::tr(ar, "IV rank", "ترتيب IV"), d::fixed_or_dash(g.iv_rank, 0), d::kLight));
  tiles.push(stat_block<PaneMsg>("RV", d::fixed_or_dash(g.realized_vol, 1), d::kLight));
  col.push(std::move(tiles));

  charts::StrikeLadder ladder;
  ladder.rows = strike_window(g.profile, g.spot, 0.5);
  std::stable_sort(ladder.rows.begin(), ladder.rows.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  ladder.note = d::tr(ar, "No strikes near the price.", "لا ضربات قرب السعر.");
  ladder.symbol = std::string(ctx.symbol);
  ladder.marks.push_back({"Price", g.spot, d::kSoft});
  if (g.gamma_flip) ladder.marks.push_back({"Flip", *g.gamma_flip, d::kAmber});
  if (g.call_wall) ladder.marks.push_back({"Call wall", *g.call_wall, d::kTeal});
  if (g.put_wall) ladder.marks.push_back({"Put wall", *g.put_wall, d::kRed});
  for (charts::ChartMark& m : ladder_next_wall_marks(g.call_wall_secondary, g.put_wall_secondary))
    ladder.marks.push_back(std::move(m));
  col.push(charts::strike_ladder_canvas(std::move(ladder)));
  return col;
}

std::optional<boost::json::value> gamma_levels_agent_read(const ViewCtx& ctx) {
  namespace d = gamma_view_detail;
  const charts::LevelRequests lr = charts::level_requests_for_view(ctx, ctx.wall_s() * 1000);
  if (const auto* show = std::get_if<charts::level_state::Show>(&lr.state)) {
    std::optional<boost::json::object> note = levels_source_note(ctx, show->path);
    if (!note) return std::nullopt;
    return boost::json::value(std::move(*note));
  }
  const ShownLevels shown = shown_levels(ctx);
  boost::json::object o;
  if (!shown.levels) {
    o["computed_by"] = "none";
    o["why"] = shown.greeks_ready ? shown.greeks_note : std::string("not read yet");
    return boost::json::value(std::move(o));
  }
  const GexLevels& g = *shown.levels;
  o["computed_by"] = shown.device_live ? "device_live" : "platform_snapshot";
  o["price"] = d::num(g.spot);
  o["call_wall"] = d::num(g.call_wall);
  o["put_wall"] = d::num(g.put_wall);
  o["gamma_flip"] = d::num(g.gamma_flip);
  if (shown.device_live) {
    o["call_wall_secondary"] = d::marker_json(g.call_wall_secondary);
    o["put_wall_secondary"] = d::marker_json(g.put_wall_secondary);
  }
  o["net_gex_bn"] = d::num(g.net_gex_bn);
  o["regime"] = g.regime;
  o["atm_iv_pct"] = d::num(g.implied_volatility);
  o["iv_rank"] = d::num(g.iv_rank);
  o["realized_vol"] = d::num(g.realized_vol);
  o["gex_by_strike"] = gex_by_strike_json(g.profile, g.spot);
  return boost::json::value(std::move(o));
}

}  // namespace kova::tools::gamma_levels
