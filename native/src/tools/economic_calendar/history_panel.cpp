#include "core/news/news_dates.h"
#include "native/src/shell/pane_view_kit.h"
#include "native/src/shell/text_widgets.h"
#include "native/src/tool/response_cache.h"
#include "native/src/tools/economic_calendar/economic_calendar.h"
#include "native/src/tools/economic_calendar/history_chart.h"
#include "native/src/ui/news_widgets.h"

namespace kova::tools::economic_calendar {

namespace history_panel_detail {

namespace c = ui::news_colors;
using Elem = ToolElement;
using namespace pane_view;

Elem close_chip(bool ar) {
  return ui::news_chip<PaneMsg>(tr(ar, "Close", "إغلاق"), false, PaneMsg{PaneMsg::SetParam{"open", ""}});
}

Elem note(bool ar) {
  return line(tr(ar, "Each bar is a result; the line is what was expected.", "كل عمود نتيجة، والخط هو ما كان متوقعاً."),
                    11, c::kMuted);
}

Elem legend_item(ui::Color dot, std::string_view label) {
  return ui::Row<PaneMsg>()
      .spacing(6)
      .align(ui::Alignment::Center)
      .push(ui::colour_dot<PaneMsg>(dot))
      .push(line(label, 11, c::kMuted));
}

Elem framed(ui::Column<PaneMsg> content) {
  return ui::Container<PaneMsg>(ui::scroll_body<PaneMsg>(std::move(content)))
      .padding(ui::Padding(10))
      .width(ui::Length::fill())
      .height(ui::Length::fill());
}

}  // namespace history_panel_detail

ToolElement release_history_panel(const ViewCtx& ctx, const std::vector<news::CalendarEvent>* events,
                                  std::string_view history_path, int64_t now_s) {
  namespace d = history_panel_detail;
  namespace c = ui::news_colors;
  const bool ar = is_arabic(ctx.lang);
  const ReadParams rp = ctx.read_params();
  ui::Column<PaneMsg> col;
  col.spacing(8).width(ui::Length::fill());
  const ModelLookup<news::ReleaseHistory> answer = typed_answer<news::ReleaseHistory>(ctx, history_path);
  if (!answer.ready()) {
    col.push(ui::Row<PaneMsg>()
                 .spacing(8)
                 .align(ui::Alignment::Center)
                 .push(d::line(history_heading(events, rp.param("open"), nullptr, ar).title, 15, c::kText))
                 .push(d::close_chip(ar)));
    col.push(d::note(ar));
    col.push(d::line(answer.failed() ? std::string_view(error_text(answer.error, ctx.lang)) : d::tr(ar, "Loading…", "جارٍ التحميل…"), 12,
                           c::kMuted));
    return d::framed(std::move(col));
  }
  const news::ReleaseHistory& h = *answer.model;
  const HistoryHeading heading = history_heading(events, rp.param("open"), &h, ar);
  const std::string& title = heading.title;
  col.push(ui::Row<PaneMsg>()
               .spacing(6)
               .align(ui::Alignment::Center)
               .push(ui::colour_dot<PaneMsg>(ui::impact_colour(heading.impact)))
               .push(d::line(heading.meta, 11, c::kMid))
               .push(d::close_chip(ar)));
  col.push(d::line(title, 15, c::kText));
  col.push(d::note(ar));

  std::vector<news::HistoryPoint> kept;
  for (const news::HistoryPoint& p : h.points)
    if (p.actual_value || p.forecast_value) kept.push_back(p);
  if (kept.empty()) {
    col.push(d::line(d::tr(ar, "No past results recorded for this release.", "لا توجد نتائج سابقة مسجلة لهذا الإصدار."),
                           12, c::kMuted));
    return d::framed(std::move(col));
  }
  const std::string summary = history_summary(kept.size(), kept.front().date, ar);
  col.push(ui::Row<PaneMsg>()
               .spacing(8)
               .align(ui::Alignment::Center)
               .push(d::line(summary, 11, c::kMuted))
               .push(ui::param_choice_buttons<PaneMsg>(
                   *ctx.params, "range", "5y",
                   {{"1y", std::string(d::tr(ar, "1 year", "سنة"))},
                    {"5y", std::string(d::tr(ar, "5 years", "5 سنوات"))},
                    {"all", std::string(d::tr(ar, "All", "الكل"))}},
                   [](std::string k, std::string v) { return PaneMsg{PaneMsg::SetParam{std::move(k), std::move(v)}}; })));
  col.push(release_history_chart<PaneMsg>(build_history_bars(kept, range_start(rp.param("range"), now_s), title), 220));
  col.push(ui::Row<PaneMsg>()
               .spacing(6)
               .align(ui::Alignment::Center)
               .push(d::legend_item(c::kGreen, d::tr(ar, "above expected", "أعلى من المتوقع")))
               .push(d::legend_item(c::kRed, d::tr(ar, "below expected", "أدنى من المتوقع")))
               .push(d::legend_item(c::kAmber, d::tr(ar, "Forecast", "المتوقع"))));
  col.push(d::line(d::tr(ar, "Latest releases", "آخر الإصدارات"), 12, c::kAmber));
  col.push(ui::cells_row<PaneMsg>({{std::string(d::tr(ar, "Date", "التاريخ")), c::kMuted, 92},
                                   {std::string(d::tr(ar, "Actual", "الفعلي")), c::kMuted, 0},
                                   {std::string(d::tr(ar, "Forecast", "المتوقع")), c::kMuted, 70},
                                   {std::string(d::tr(ar, "Previous", "السابق")), c::kMuted, 110}},
                                  11));
  for (const HistoryRow& r : latest_release_rows(h, title, ar))
    col.push(ui::cells_row<PaneMsg>(
        {{r.date, c::kMid, 92}, {r.actual, r.actual_colour, 0}, {r.forecast, c::kMuted, 70}, {r.previous, c::kMuted, 110}},
        12));
  return d::framed(std::move(col));
}

}  // namespace kova::tools::economic_calendar
