#include <cmath>

#include <fmt/format.h>

#include "core/greeks/greeks_board.h"
#include "core/market/market_kind.h"
#include "native/src/charts/chart_sources.h"
#include "native/src/shell/pane_view_kit.h"
#include "native/src/shell/tool_widgets.h"
#include "native/src/tools/gamma_shift/gamma_shift.h"
#include "native/src/tools/gamma_shift/shift_chart.h"
#include "native/src/tools/gamma_shift/shift_tables.h"
#include "native/src/ui/param_widgets.h"
#include "toolkit/widget/row.h"

namespace kova::tools::gamma_shift {

namespace gamma_shift_view_detail {

using Elem = ToolElement;
using namespace pane_view;

Elem toolbar(const ViewCtx& ctx, const std::vector<std::string>& sessions) {
  const bool ar = ctx.lang == Lang::ar;
  const PaneParams& p = view_params(ctx);
  std::vector<Elem> items;
  items.push_back(ui::param_choice_buttons<PaneMsg>(
      p, "scope", "front",
      {{"front", std::string(tr(ar, "Front expiry", "أقرب استحقاق"))}, {"week", std::string(tr(ar, "7 days", "7 أيام"))}},
      set_param()));
  std::vector<ui::ValueLabel> picks{{"latest", std::string(tr(ar, "Latest session", "أحدث جلسة"))}};
  for (auto it = sessions.rbegin(); it != sessions.rend(); ++it) picks.push_back({*it, *it});
  items.push_back(ui::param_pick_list<PaneMsg>(p, ar, "session", "latest", picks, set_param()));
  items.push_back(ui::param_choice_buttons<PaneMsg>(
      p, "view", "session",
      {{"session", std::string(tr(ar, "Session", "الجلسة"))}, {"days", std::string(tr(ar, "Multi-day", "عدة أيام"))}},
      set_param()));
  items.push_back(ui::param_choice_buttons<PaneMsg>(p, "days", "5", {{"1", "1"}, {"5", "5"}, {"10", "10"}, {"20", "20"}},
                                                    set_param()));
  items.push_back(ui::param_choice_buttons<PaneMsg>(
      p, "tab", "table",
      {{"table", std::string(tr(ar, "Shift table", "جدول التحوّل"))},
       {"moves", std::string(tr(ar, "Level moves", "تحركات المستويات"))},
       {"sessions", std::string(tr(ar, "By session", "حسب الجلسة"))}},
      set_param()));
  return ui::pane_toolbar<PaneMsg>(std::move(items), ui::PaneSlot{ctx.content_width, ctx.toolbar_unfolded}, set_param());
}

}  // namespace gamma_shift_view_detail

ToolElement gamma_shift_view(const ViewCtx& ctx) {
  namespace d = gamma_shift_view_detail;
  const bool ar = ctx.lang == Lang::ar;
  const std::vector<ReadRequest> reads = gamma_shift_reads(ctx.read_params());
  ui::Column<PaneMsg> col;
  col.spacing(6).width(ui::Length::fill()).height(ui::Length::fill());
  if (reads.size() < 4) return muted_note<PaneMsg>(d::tr(ar, "This symbol cannot be read.", "لا يمكن قراءة هذا الرمز."));
  const ModelLookup<GammaShiftAnswer> shift = typed_answer<GammaShiftAnswer>(ctx, reads[0].path);
  if (!shift.ready()) {
    // The toolbar stays above the loading or error text, so a refused
    // session or days choice can be changed back.
    col.push(d::toolbar(ctx, {}));
    if (shift.failed()) col.push(muted_note<PaneMsg>(shift.error.in(ar)));
    else col.push(muted_note_or_loading<PaneMsg>(std::nullopt, ar));
    return col;
  }
  const GammaShiftAnswer& a = *shift.model;
  col.push(d::toolbar(ctx, a.sessions));

  // Cards.
  const ShiftRow& spot = a.rows[0];
  const ShiftRow& net = a.rows[static_cast<size_t>(ShiftLevelKey::net_gex)];
  ui::Row<PaneMsg> cards;
  cards.spacing(16);
  cards.push(stat_block<PaneMsg>(d::tr(ar, "Spot", "السعر الحالي"),
                                 level_value_text(spot.now, 0) + "  " + signed_change_text(spot.change, 0),
                                 shift_change_colour(spot.change)));
  cards.push(stat_block<PaneMsg>(d::tr(ar, "Net GEX (bn)", "صافي جاما (مليار)"),
                                 level_value_text(net.now, 9) + "  " + signed_change_text(net.change, 9),
                                 shift_change_colour(net.change)));
  cards.push(stat_block<PaneMsg>(d::tr(ar, "Session", "الجلسة"), a.session.empty() ? "\u2013" : a.session, d::kLight));
  cards.push(stat_block<PaneMsg>(d::tr(ar, "As of (ET)", "حتى (نيويورك)"), a.last_point.empty() ? "\u2013" : a.last_point,
                                 d::kLight));
  cards.push(stat_block<PaneMsg>(d::tr(ar, "Points", "النقاط"), std::to_string(a.point_count), d::kMuted));
  col.push(std::move(cards));

  // The live tail.
  const int64_t now = ctx.wall_s() * 1000;
  const std::optional<SymbolQuote> quote = charts::chart_quote(ctx.chart_sources, ctx.symbol);
  const ModelLookup<GreeksBoard> greeks = typed_answer<GreeksBoard>(ctx, reads[2].path);
  const bool live_greeks = greeks.ready() && board_has_figures(*greeks.model);
  const bool week = ctx.read_params().param("scope") == "week";
  std::optional<GammaShiftPoint> point;
  const ShiftLiveLevels* live = nullptr;
  if (live_greeks) {
    const ModelLookup<ShiftLiveLevels> l = typed_answer<ShiftLiveLevels>(ctx, reads[3].path);
    if (l.ready()) {
      live = l.model;
      const std::optional<double> q = quote && quote->state == 0 ? std::optional<double>(quote->price) : std::nullopt;
      point = live_point(*live, a.session, week, q);
    }
  }
  ui::Row<PaneMsg> live_row;
  live_row.spacing(8).align(ui::Alignment::Center);
  if (point && live) {
    const ShiftLevelSet& set = week ? live->week : live->front;
    live_row.push(d::line(d::tr(ar, "LIVE TAIL · device", "الذيل المباشر · الجهاز"), 10, d::kAmber));
    const std::string sym(ctx.symbol);
    const auto chip = [&](const char* key, std::string text, std::optional<double> v, ui::Color c) {
      live_row.push(flash_value_text<PaneMsg>(fmt::format("gshift|{}|{}", sym, key), v.value_or(0), text, c, 11));
    };
    chip("gf", "GF " + level_value_text(set[1], 1), set[1], d::kBlue);
    chip("cw", "CW " + level_value_text(set[6], 6), set[6], d::kTeal);
    chip("pw", "PW " + level_value_text(set[7], 7), set[7], d::kRed);
    chip("net", "Net " + level_value_text(set[9], 9), set[9], d::kLight);
    live_row.push(d::line(fmt::format("{} NY · {}", point->time, age_ago_text(now - live->as_of_ms, ar)), 10, d::kMuted));
  } else {
    std::string why;
    if (!live_greeks)
      why = greeks.ready() && !greeks.model->message.empty()
                ? greeks.model->message
                : std::string(d::tr(ar, "no live board on this device", "لا لوحة مباشرة على هذا الجهاز"));
    else
      why = d::tr(ar, "outside today's session", "خارج جلسة اليوم");
    live_row.push(d::line(fmt::format("{} · {} {} ET · {}", d::tr(ar, "ROUTE ONLY", "المسار فقط"),
                                      d::tr(ar, "last point", "آخر نقطة"),
                                      a.last_point.empty() ? "\u2013" : a.last_point, why),
                          10, d::kMuted));
  }
  live_row.push(device_price_header<PaneMsg>("gshift", ctx.symbol, quote, now, ar));
  col.push(std::move(live_row));

  // Legend.
  const std::array<bool, kShiftPointLevels> shown = shown_levels(ctx.read_params().param("lv"));
  ui::Row<PaneMsg> legend;
  legend.spacing(4);
  for (size_t n = 1; n < kShiftPointLevels; ++n) {
    const ShiftLevelLook& look = shift_level_look(n);
    const std::string text = std::string(look.dashed ? "\u2504 " : "\u2501 ") + (ar ? look.ar : look.en);
    legend.push(ui::Button<PaneMsg>(ToolElement(bidi_text<PaneMsg>(text).size(12).color(shown[n] ? look.colour : d::kMuted)))
                    .on_press(PaneMsg{PaneMsg::SetParam{"lv", toggled_levels(shown, n)}})
                    .padding(ui::Padding(2, 8))
                    .style(flat_dark_button_style));
  }
  col.push(std::move(legend));

  // The chart: the last session (or every one in the days view), the live
  // point closing the session's points.
  const bool days_view = ctx.read_params().param("view") == "days";
  GammaShiftChart chart;
  chart.symbol = std::string(ctx.symbol);
  chart.shown = shown;
  chart.empty_text = std::string(d::tr(ar,
                                       "No level readings for this session yet. Points are recorded every few minutes "
                                       "during the session (09:30–16:00 ET).",
                                       "لا توجد قراءات للمستويات في هذه الجلسة بعد."));
  const size_t first = days_view || a.history.empty() ? 0 : a.history.size() - 1;
  chart.sessions.assign(a.history.begin() + static_cast<std::ptrdiff_t>(first), a.history.end());
  if (point && !chart.sessions.empty() && chart.sessions.back().session == a.session) {
    std::vector<GammaShiftPoint>& pts = chart.sessions.back().points;
    std::erase_if(pts, [&](const GammaShiftPoint& p) { return !(p.x < point->x); });
    pts.push_back(*point);
  }
  col.push(ui::Container<PaneMsg>(gamma_shift_chart_canvas(std::move(chart)))
               .width(ui::Length::fill())
               .height(ui::Length::fill_portion(3)));

  if (a.point_count > 0 && !a.has_volume_levels)
    col.push(d::line(d::tr(ar,
                           "Volume levels (VMAX / VMIN / VGF) need intraday volume; they are blank for sessions read "
                           "from open interest only.",
                           "مستويات الحجم (VMAX / VMIN / VGF) تحتاج الحجم اليومي."),
                     11, d::kMuted));
  if (a.narrow_history)
    col.push(d::line(d::tr(ar,
                           "Older sessions come from a narrow historical strike window: max / min gamma there are "
                           "approximate.",
                           "الجلسات الأقدم مأخوذة من نطاق أسعار تنفيذ تاريخي ضيق: أعلى وأدنى جاما فيها تقريبية."),
                     11, d::kMuted));
  col.push(ui::Container<PaneMsg>(shift_table_element(
                                      shift_table_for_tab(a, ctx.read_params().param("tab"), ctx.symbol, ar)))
               .width(ui::Length::fill())
               .height(ui::Length::fill_portion(2)));
  return col;
}

}  // namespace kova::tools::gamma_shift
