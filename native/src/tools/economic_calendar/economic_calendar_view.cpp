#include "native/src/shell/pane_view_kit.h"
#include "native/src/shell/text_widgets.h"
#include "native/src/shell/tool_widgets.h"
#include "native/src/tool/response_cache.h"
#include "native/src/tools/economic_calendar/economic_calendar.h"
#include "native/src/ui/layout_widgets.h"
#include "native/src/ui/news_widgets.h"

namespace kova::tools::economic_calendar {

namespace calendar_view_detail {

namespace c = ui::news_colors;
using Elem = ToolElement;
using namespace pane_view;

// A table cell cut to its width.
Elem cell(Elem e, float width) {
  return ui::Container<PaneMsg>(std::move(e))
      .width(width > 0 ? ui::Length::fixed(width) : ui::Length::fill())
      .clip(true);
}

// A one-line table text: a narrow pane cuts it rather than stacking its letters.
Elem line_text(std::string_view t, float size, ui::Color color) {
  return bidi_text<PaneMsg>(t).size(size).color(color).wrapping(ui::Wrapping::None);
}

Elem pill(const Pill& p) {
  std::optional<PaneMsg> action;
  if (p.sets) action = PaneMsg{PaneMsg::SetParam{p.sets->first, p.sets->second}};
  return ui::news_chip<PaneMsg>(p.label, p.selected, std::move(action));
}

Elem toolbar(const ViewCtx& ctx, int64_t today) {
  const bool ar = is_arabic(ctx.lang);
  const ReadParams rp = ctx.read_params();
  std::vector<Elem> items;
  items.push_back(ui::param_choice_buttons<PaneMsg>(
      *ctx.params, "view", "week",
      {{"week", std::string(tr(ar, "Week", "أسبوع"))}, {"today", std::string(tr(ar, "Today", "اليوم"))}},
      set_param()));
  if (rp.param("view") != "today") {
    const int64_t week = shown_week(rp, today);
    ui::Row<PaneMsg> nav;
    nav.spacing(4).align(ui::Alignment::Center);
    for (const Pill& p : week_pills(week, today, ar)) nav.push(pill(p));
    nav.push(line(week_label(week, ar), 12, c::kText));
    items.push_back(std::move(nav));
    items.push_back(ui::param_text_input<PaneMsg>(
        *ctx.params, "week", std::string(tr(ar, "Go to week: YYYY-MM-DD", "اذهب إلى أسبوع: YYYY-MM-DD")), 170,
        set_param()));
  }
  items.push_back(ui::param_choice_buttons<PaneMsg>(
      *ctx.params, "results", "all",
      {{"all", std::string(tr(ar, "All releases", "كل الإصدارات"))},
       {"only", std::string(tr(ar, "With results only", "التي صدرت نتائجها فقط"))}},
      set_param()));
  items.push_back(ui::search_field<PaneMsg>(
      *ctx.params, std::string(tr(ar, "CPI, payrolls, rate…", "التضخم، الوظائف، الفائدة…")), 150, set_param()));
  return ui::pane_toolbar<PaneMsg>(std::move(items), ui::PaneSlot{ctx.content_width, ctx.toolbar_unfolded},
                                   set_param());
}

Elem filter_row(const ReadParams& rp, const CalendarFilter& f, const std::vector<news::CalendarEvent>& all,
                size_t kept) {
  const bool ar = is_arabic(rp.lang);
  ui::Row<PaneMsg> row;
  row.spacing(6).align(ui::Alignment::Center);
  row.push(line(tr(ar, "Impact", "الأثر"), 11, c::kMuted));
  for (const Pill& p : impact_pills(rp, f)) row.push(pill(p));
  row.push(line(tr(ar, "Currency", "العملة"), 11, c::kMuted));
  for (const Pill& p : currency_pills(rp, f, all)) row.push(pill(p));
  row.push(line(std::to_string(kept) + " " + std::string(tr(ar, "releases", "إصدار")), 11, c::kMuted));
  // Seventeen pills do not fit a narrow pane: they flow onto further lines.
  return ui::WrappingRow<PaneMsg>(std::move(row));
}

Elem header_row(bool ar) {
  return right_gutter_row(ui::cells_row<PaneMsg>({{"UTC", c::kMuted, 56},
                                                  {std::string(tr(ar, "Cur.", "العملة")), c::kMuted, 55},
                                                  {std::string(tr(ar, "Event", "الحدث")), c::kMuted, 0},
                                                  {std::string(tr(ar, "Actual", "الفعلي")), c::kMuted, 78},
                                                  {std::string(tr(ar, "Forecast", "المتوقع")), c::kMuted, 78},
                                                  {std::string(tr(ar, "Previous", "السابق")), c::kMuted, 118},
                                                  {"", c::kMuted, 46}},
                                                 11, 8, false));
}

Elem line_element(const TableLine& l, bool ar) {
  switch (l.kind) {
    case TableLine::Kind::Day:
      return ui::Row<PaneMsg>()
          .spacing(8)
          .align(ui::Alignment::Center)
          .push(line(l.text, 13, l.colour))
          .push(line(l.count, 11, c::kMuted));
    case TableLine::Kind::Now:
      return ui::Row<PaneMsg>()
          .spacing(8)
          .align(ui::Alignment::Center)
          .width(ui::Length::fill())
          .push(line(l.text, 11, l.colour))
          .push(ui::thin_rule<PaneMsg>());
    case TableLine::Kind::Cap:
      return muted_caption_padded<PaneMsg>(l.text);
    case TableLine::Kind::Release:
      break;
  }
  Elem time = l.next ? Elem(ui::Column<PaneMsg>()
                                .push(line(l.text, 12, l.colour))
                                .push(line(tr(ar, "Next", "التالي"), 10, c::kAmber)))
                     : line(l.text, l.colour == c::kMuted ? 11.0f : 12.0f, l.colour);
  Elem currency = ui::Row<PaneMsg>()
                      .align(ui::Alignment::Center)
                      .push(cell(line_text(l.currency, 12, c::kMid), 40))
                      .push(ui::Container<PaneMsg>(ui::colour_dot<PaneMsg>(l.dot)).padding(ui::Padding(4, 0)));
  Elem hist = l.hist ? pill(*l.hist) : Elem(ui::Space<PaneMsg>(ui::Length::fixed(46), ui::Length::shrink()));
  return ui::Row<PaneMsg>()
      .spacing(8)
      .align(ui::Alignment::Center)
      .width(ui::Length::fill())
      .push(cell(std::move(time), 56))
      .push(cell(std::move(currency), 55))
      .push(cell(line_text(l.title, 12, l.title_colour), 0))
      .push(cell(line_text(l.actual, 12, l.actual_colour), 78))
      .push(cell(line_text(l.forecast, 12, c::kMuted), 78))
      .push(cell(line(l.previous, 12, l.previous_colour), 118))
      .push(cell(std::move(hist), 46));
}

Elem table(const std::vector<news::CalendarEvent>& all, const std::vector<const news::CalendarEvent*>& kept,
           int64_t now_s, std::string_view open, bool ar, bool today_mode) {
  if (kept.empty()) {
    const std::string_view note = !all.empty() ? tr(ar, "No release matches the filters.", "لا يوجد إصدار يطابق التصفية.")
                                  : today_mode ? tr(ar, "No releases scheduled today.", "لا إصدارات مجدولة اليوم.")
                                               : tr(ar, "No releases this week.", "لا توجد إصدارات هذا الأسبوع.");
    return muted_caption_padded<PaneMsg>(note);
  }
  ui::Column<PaneMsg> rows;
  rows.spacing(4).width(ui::Length::fill());
  for (const TableLine& l : calendar_table_lines(kept, now_s, open, ar)) rows.push(line_element(l, ar));
  return ui::Column<PaneMsg>()
      .spacing(4)
      .width(ui::Length::fill())
      .height(ui::Length::fill())
      .push(header_row(ar))
      .push(ui::scroll_body<PaneMsg>(std::move(rows)));
}

}  // namespace calendar_view_detail

ToolElement right_gutter_row(ToolElement row) {
  const bool fills = row->size().height.is_fluid();
  return ui::Container<PaneMsg>(std::move(row))
      .padding(ui::Padding(0, 12, 0, 0))
      .width(ui::Length::fill())
      .height(fills ? ui::Length::fill() : ui::Length::shrink());
}

// The fixed columns with their spacing, 160 px of title and the scroll gutter.
constexpr float kTableLeastWidth = 56 + 55 + 78 + 78 + 118 + 46 + 6 * 8 + 160 + 12;

ToolElement economic_calendar_view(const ViewCtx& ctx, int64_t now_s) {
  namespace d = calendar_view_detail;
  namespace c = ui::news_colors;
  const bool ar = is_arabic(ctx.lang);
  const int64_t today = utc_day(now_s);
  const ReadParams rp = ctx.read_params();
  const std::vector<ReadRequest> reads = economic_calendar_reads(rp, now_s);
  const ModelLookup<std::vector<news::CalendarEvent>> answer =
      typed_answer<std::vector<news::CalendarEvent>>(ctx, reads.front().path);
  if (!answer.ready()) {
    return ui::Column<PaneMsg>()
        .spacing(6)
        .push(d::toolbar(ctx, today))
        .push(muted_caption_padded<PaneMsg>(answer.failed() ? std::string_view(error_text(answer.error, ctx.lang))
                                                                : d::tr(ar, "Loading…", "جارٍ التحميل…")));
  }
  const std::vector<news::CalendarEvent>& events = *answer.model;
  const CalendarFilter filter = calendar_filter_of(rp);
  const std::vector<const news::CalendarEvent*> kept = calendar_filter(events, filter);
  ToolElement body = ui::Container<PaneMsg>(d::table(events, kept, now_s, rp.param("open"), ar, rp.param("view") == "today"))
                         .width(ui::Length::fill())
                         .height(ui::Length::fill());
  // A pane narrower than the table's columns plus a readable title scrolls
  // the table sideways instead of squeezing the title away.
  if (ctx.content_width != kUnknownPaneSize && ctx.content_width < kTableLeastWidth) {
    body = ui::Scrollable<PaneMsg>(ToolElement(ui::Container<PaneMsg>(std::move(body))
                                                   .width(ui::Length::fixed(kTableLeastWidth))
                                                   .height(ui::Length::fill())))
               .width(ui::Length::fill())
               .height(ui::Length::fill())
               .direction(ui::ScrollDirection::horizontal_bar(ui::Scrollbar{10, 0, 10}));
  }
  if (reads.size() > 1) {
    ToolElement wide =
        ui::Row<PaneMsg>()
            .spacing(8)
            .width(ui::Length::fill())
            .height(ui::Length::fill())
            .push(ui::Container<PaneMsg>(std::move(body)).width(ui::Length::fill_portion(6)).height(ui::Length::fill()))
            .push(ui::Container<PaneMsg>(release_history_panel(ctx, &events, reads[1].path, now_s))
                      .width(ui::Length::fill_portion(4))
                      .height(ui::Length::fill()));
    body = ui::ResponsiveSwitch<PaneMsg>(std::move(wide), release_history_panel(ctx, &events, reads[1].path, now_s),
                                         900);
  }
  return ui::Column<PaneMsg>()
      .spacing(6)
      .push(d::toolbar(ctx, today))
      .push(d::filter_row(rp, filter, events, kept.size()))
      .push(std::move(body))
      .push(d::line(d::tr(ar, "Times are UTC. A reading of published figures, not a recommendation.",
                            "الأوقات بالتوقيت العالمي. قراءة لأرقام منشورة وليست توصية."),
                    11, c::kMuted));
}

}  // namespace kova::tools::economic_calendar
