#include <cmath>
#include <cstdio>

#include "core/text/number_text.h"
#include "native/src/charts/chart_draw.h"
#include "native/src/charts/chart_sources.h"
#include "native/src/charts/line_chart.h"
#include "native/src/shell/pane_view_kit.h"
#include "native/src/shell/text_widgets.h"
#include "native/src/tools/detailed_options/detailed_options.h"
#include "native/src/ui/param_widgets.h"
#include "toolkit/controls/scrollable.h"

namespace kova::tools::detailed_options {

namespace detailed_view_detail {

using Elem = ToolElement;
using namespace pane_view;

std::string two_dp(double v) {
  char b[48];
  std::snprintf(b, sizeof b, "%.2f", v);
  return b;
}

// A strike chart: the shared line chart over strike, with its zero line, the
// strike axis and each line's value at the hovered (or last) strike.
Elem strike_chart_element(StrikeChart chart) {
  charts::LineChart lines;
  lines.x_is_number = true;
  lines.include_zero = true;
  for (ChartLine& l : chart.lines) lines.series.push_back({std::move(l.name), l.colour, std::move(l.points)});
  ui::Column<PaneMsg> col;
  col.spacing(2).width(ui::Length::fill());
  col.push(line(chart.title, 12, kLight));
  col.push(ui::Container<PaneMsg>(charts::line_chart_canvas(std::move(lines)))
               .width(ui::Length::fill())
               .height(ui::Length::fixed(220)));
  return col;
}

Elem note(std::string_view t) { return ui::Container<PaneMsg>(line(t, 12, kMuted)).padding(ui::Padding(12, 8)); }

Elem stat(std::string_view label, std::string value, ui::Color colour) {
  ui::Column<PaneMsg> c;
  c.spacing(1);
  c.push(line(label, 10, kMuted));
  c.push(line(value, 13, colour));
  return c;
}

}  // namespace detailed_view_detail

ToolElement detailed_options_view(const ViewCtx& ctx) {
  namespace d = detailed_view_detail;
  const bool ar = ctx.lang == Lang::ar;
  const PaneParams& params = d::view_params(ctx);
  const std::optional<ReadRequest> path = charts::chain_read_path(ctx.read_params());
  if (!path) return d::note(d::tr(ar, "This symbol cannot be read.", "لا يمكن قراءة هذا الرمز."));
  const ModelLookup<OptionChainModel> lookup = typed_answer<OptionChainModel>(ctx.answers(), path->path);
  if (lookup.state == ModelLookup<OptionChainModel>::State::Failed)
    return d::note(lookup.error.in(ar));
  if (lookup.state != ModelLookup<OptionChainModel>::State::Ready)
    return d::note(d::tr(ar, "Loading the option chain…", "جارٍ تحميل سلسلة العقود…"));
  const charts::ChainShown shown = charts::vsg_chain_answer(ctx, lookup.model);
  const OptionChainModel& chain = *shown.chain;

  std::vector<d::Elem> items;
  items.push_back(ui::param_pick_list<PaneMsg>(
      params, ar, "chart", "volume",
      {{"volume", std::string(d::tr(ar, "Volume", "الحجم"))},
       {"sentiment", std::string(d::tr(ar, "Sentiment", "المعنويات"))},
       {"delta", std::string(d::tr(ar, "Delta", "دلتا"))},
       {"gamma", std::string(d::tr(ar, "Gamma", "جاما"))},
       {"theta", std::string(d::tr(ar, "Theta", "ثيتا"))},
       {"vega", std::string(d::tr(ar, "Vega", "فيجا"))},
       {"lambda", std::string(d::tr(ar, "Lambda", "لامدا"))},
       {"spotGamma", std::string(d::tr(ar, "Spot gamma", "جاما الفورية"))},
       {"kovaGamma", std::string(d::tr(ar, "KOVA gamma", "جاما KOVA"))}},
      d::set_param()));
  items.push_back(ui::param_pick_list<PaneMsg>(
      params, ar, "range", "weekly",
      {{"0dte", "0DTE"}, {"this-week", "This week"}, {"weekly", "Weekly"}, {"monthly", "Monthly"}}, d::set_param()));
  items.push_back(ui::param_choice_buttons<PaneMsg>(
      params, "strikes", "20", {{"20", "20 strikes"}, {"40", "40"}, {"60", "60"}}, d::set_param()));
  items.push_back(charts::vsg_expiry_picker(ctx, chain.expiries));
  items.push_back(ui::param_choice_buttons<PaneMsg>(params, "side", "all",
                                                    {{"all", std::string(d::tr(ar, "All", "الكل"))},
                                                     {"C", std::string(d::tr(ar, "Calls", "شراء"))},
                                                     {"P", std::string(d::tr(ar, "Puts", "بيع"))}},
                                                    d::set_param()));
  items.push_back(ui::param_choice_buttons<PaneMsg>(
      params, "money", "all",
      {{"all", std::string(d::tr(ar, "Any moneyness", "كل الحالات"))}, {"ITM", "ITM"}, {"ATM", "ATM"}, {"OTM", "OTM"}},
      d::set_param()));
  items.push_back(ui::param_choice_buttons<PaneMsg>(params, "mode", "acc",
                                                    {{"acc", std::string(d::tr(ar, "Accumulated", "تراكمي"))},
                                                     {"5min", std::string(d::tr(ar, "5 min", "5 دقائق"))}},
                                                    d::set_param()));
  ui::Column<PaneMsg> body;
  body.spacing(6).width(ui::Length::fill());
  body.push(ui::pane_toolbar<PaneMsg>(std::move(items), ui::PaneSlot{ctx.content_width, ctx.toolbar_unfolded},
                                      d::set_param()));
  std::optional<chainnote::FreshnessQuote> quote;
  if (const std::optional<SymbolQuote> q = charts::chart_quote(ctx.chart_sources, ctx.symbol))
    quote = chainnote::FreshnessQuote{q->price, q->state, q->source == "reference"};
  const charts::ChainStatusLine status = charts::vsg_chain_status_line(
      ctx.lang, chain, shown.board, shown.live, charts::chart_now_ms(ctx.chart_sources), quote);
  body.push(d::line(status.text, 10, status.colour));

  const StrikeFilter filter = strike_filter(params, chain.expiries);
  const std::vector<StrikeBin> bins = fold_strikes(chain.rows, filter);
  double call_volume = 0, put_volume = 0;
  for (const StrikeBin& b : bins) {
    call_volume += b.volume[0];
    put_volume += b.volume[1];
  }
  ui::Row<PaneMsg> header;
  header.spacing(16);
  header.push(d::stat(d::tr(ar, "Chain price", "سعر السلسلة"), chain.spot > 0 ? d::two_dp(chain.spot) : "…", d::kLight));
  header.push(d::stat(d::tr(ar, "Call volume", "حجم الشراء"), fmt_compact_kmb(call_volume), d::kTeal));
  header.push(d::stat(d::tr(ar, "Put volume", "حجم البيع"), fmt_compact_kmb(put_volume), d::kRed));
  header.push(d::stat(d::tr(ar, "Put / call", "بيع / شراء"), call_volume > 0 ? d::two_dp(put_volume / call_volume) : "…",
                      d::kLight));
  header.push(d::stat(d::tr(ar, "Strikes", "الضربات"), std::to_string(bins.size()), d::kLight));
  body.push(ui::Container<PaneMsg>(std::move(header)).padding(ui::Padding(2, 8)));

  if (chain.rows.empty()) {
    body.push(d::note(d::tr(ar, "No option rows for this symbol yet: the server may still be loading its chain.",
                            "لا توجد عقود لهذا الرمز بعد: قد يكون الخادم ما زال يحمّل السلسلة.")));
    return body;
  }
  if (bins.empty()) {
    body.push(d::note(d::tr(ar, "No option rows match these filters.", "لا توجد عقود مطابقة لهذه المرشحات.")));
    return body;
  }
  const std::string_view chart = ctx.read_params().param("chart");
  for (StrikeChart& c : strike_charts(chart.empty() ? "volume" : chart, bins, chain.spot))
    body.push(d::strike_chart_element(std::move(c)));
  return ui::Scrollable<PaneMsg>(std::move(body)).width(ui::Length::fill()).height(ui::Length::fill());
}

}  // namespace kova::tools::detailed_options
