#include "native/src/tools/realtime_gex/panels/net_drift_card.h"

#include "core/text/number_text.h"
#include "native/src/charts/chart_sources.h"
#include "native/src/charts/line_chart.h"
#include "native/src/shell/text_widgets.h"
#include "native/src/tools/realtime_gex/answers/gex_answers.h"
#include "native/src/ui/view_styles.h"
#include "toolkit/widget/container.h"
#include "toolkit/widget/space.h"

namespace kova::tools::realtime_gex {

namespace {

constexpr ui::Color kDriftCardGrey = ui::Color::rgb8(149, 152, 161);
constexpr ui::Color kDriftCardTitle = ui::Color::rgb8(178, 181, 190);

ToolElement drift_text(std::string_view text, float size, ui::Color colour) {
  return bidi_text<PaneMsg>(text).size(size).color(colour);
}

ToolElement drift_chart(const std::vector<DriftSeries>& series, std::string note, bool zero, float height) {
  charts::LineChart c;
  for (const DriftSeries& s : series) c.series.push_back({s.name, s.colour, s.points});
  c.note = std::move(note);
  c.include_zero = zero;
  return ui::Container<PaneMsg>(charts::line_chart_canvas(std::move(c)))
      .width(ui::Length::fill())
      .height(ui::Length::fixed(height));
}

}  // namespace

ToolElement net_drift_card_element(const NetDriftPanel& p) {
  ui::Column<PaneMsg> col;
  col.spacing(4).width(ui::Length::fill());
  ui::Row<PaneMsg> header;
  header.spacing(8).align(ui::Alignment::Center).width(ui::Length::fill());
  header.push(drift_text(p.title, 11, kDriftCardTitle))
      .push(drift_text(p.subtitle, 10, kDriftCardGrey))
      .push(ui::Space<PaneMsg>::with_width(ui::Length::fill()))
      .push(drift_text(p.net_text, 12, p.net_colour));
  col.push(std::move(header));
  col.push(drift_chart(p.chart, p.note, true, 120));
  ui::Row<PaneMsg> legend;
  legend.spacing(10);
  for (const auto& [text, colour] : p.legend) legend.push(drift_text(text, 10, colour));
  col.push(std::move(legend));
  if (p.price) col.push(drift_chart({*p.price}, "", false, 40));
  if (p.net_gex) {
    col.push(drift_chart({*p.net_gex}, "", true, 36));
    if (p.net_gex_text) col.push(drift_text(*p.net_gex_text, 10, p.net_gex->colour));
  }
  for (const std::string& m : p.moves) col.push(drift_text(m, 10, kDriftCardGrey));
  return ui::Container<PaneMsg>(std::move(col))
      .id("gex-net-drift")
      .padding(8)
      .width(ui::Length::fill())
      .style(ui::panel_card_style);
}

std::optional<ToolElement> gex_net_drift_panel(const ViewCtx& ctx, std::string_view symbol) {
  const GexNetDrift* drift =
      ready_answer<GexNetDrift>(ctx, "/api/net-drift?symbol=" + std::string(symbol) + "&step=5&source=auto");
  std::optional<int64_t> day;
  if (const std::optional<HeldTapeDay> held = charts::chart_held_tape_day(ctx.chart_sources))
    day = held->day;
  const std::optional<NetDriftPanel> p = net_drift_panel_content(
      ctx, symbol, drift, day, charts::chart_now_ms(ctx.chart_sources),
      charts::chart_live_stream_recent(ctx.chart_sources), ctx.lang == Lang::ar);
  if (!p) return std::nullopt;
  return net_drift_card_element(*p);
}

ToolElement net_drift_value_cell(std::string_view key, std::string_view label, std::string_view kind, double value) {
  ui::Column<PaneMsg> col;
  col.spacing(2);
  col.push(drift_text(label, 10, kDriftCardGrey));
  const std::string cell = "netdrift|" + std::string(key) + "|" + std::string(kind);
  col.push(flash_value_text<PaneMsg>(cell, value, format_money_compact(value), ui::Color::rgb8(209, 212, 220), 14));
  return col;
}

}  // namespace kova::tools::realtime_gex
