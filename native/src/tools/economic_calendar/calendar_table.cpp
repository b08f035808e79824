#include <algorithm>
#include <cstdio>

#include "core/news/news_dates.h"
#include "core/time/market_calendar.h"
#include "native/src/shell/pane_view_kit.h"
#include "native/src/tools/economic_calendar/economic_calendar.h"
#include "native/src/ui/news_widgets.h"

namespace kova::tools::economic_calendar {

namespace calendar_table_detail {

namespace c = ui::news_colors;
using namespace pane_view;

constexpr std::string_view kListedCurrencies[] = {"USD", "EUR", "GBP", "JPY", "CAD", "AUD", "NZD", "CHF", "CNY"};

std::string clock_text(int64_t s) {
  const int64_t in_day = s - utc_day(s) * 86'400;
  char out[8];
  std::snprintf(out, sizeof out, "%02d:%02d", int(in_day / 3'600), int(in_day % 3'600 / 60));
  return out;
}

std::string dash_if_blank(std::string_view t) { return t.empty() ? std::string("\u2014") : std::string(t); }

bool listed(const std::vector<std::string>& list, std::string_view v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

std::string count_text(size_t n, bool ar) { return std::to_string(n) + " " + std::string(tr(ar, "releases", "إصدار")); }

TableLine release_line(const news::CalendarEvent& e, bool next, int64_t now_s, std::string_view open, bool ar) {
  TableLine l;
  l.kind = TableLine::Kind::Release;
  l.next = next;
  if (e.all_day || !e.released_at) {
    l.text = tr(ar, e.impact == "holiday" ? "All day" : "Tentative", e.impact == "holiday" ? "طوال اليوم" : "غير محدد");
    l.colour = c::kMuted;
  } else {
    l.text = clock_text(*e.released_at);
    l.colour = next ? c::kAmber : c::kMid;
  }
  l.currency = dash_if_blank(e.currency);
  l.dot = ui::impact_colour(e.impact);
  l.title = e.title;
  const bool pending = e.actual.empty() && (!e.released_at || *e.released_at > now_s);
  l.title_colour = next ? c::kAmber : pending ? c::kMuted : c::kText;
  l.actual = dash_if_blank(e.actual);
  l.actual_colour = result_colour(e.actual_value, e.forecast_value, e.previous_value, e.title);
  l.forecast = dash_if_blank(e.forecast);
  l.previous = dash_if_blank(e.previous);
  l.previous_colour = c::kMuted;
  if (!e.revised.empty()) {
    l.previous += " \u2192 " + e.revised;
    l.previous_colour = c::kMid;
  }
  if (e.ebase_id) {
    const std::string id = std::to_string(*e.ebase_id);
    const bool selected = open == id;
    l.hist = Pill{std::string(tr(ar, "Hist", "سجل")), selected,
                  std::pair<std::string, std::string>{"open", selected ? std::string() : id}};
  }
  return l;
}

}  // namespace calendar_table_detail

std::vector<Pill> week_pills(int64_t week, int64_t today, bool ar) {
  namespace d = calendar_table_detail;
  using Set = std::optional<std::pair<std::string, std::string>>;
  const bool current = week == week_of_day(today);
  return {
      Pill{"\u2039", false, week > kFirstWeek ? Set({"week", day_text(week - 7)}) : std::nullopt},
      Pill{std::string(d::tr(ar, "This week", "هذا الأسبوع")), current,
           current ? std::nullopt : Set({"week", ""})},
      Pill{"\u203A", false, has_next_week(week) ? Set({"week", day_text(week + 7)}) : std::nullopt},
  };
}

std::vector<Pill> impact_pills(const ReadParams& params, const CalendarFilter& filter) {
  namespace d = calendar_table_detail;
  const bool ar = is_arabic(params.lang);
  const std::string_view list = params.param("impacts");
  std::vector<Pill> out{{std::string(d::tr(ar, "All", "الكل")), filter.impacts.empty(),
                         std::pair<std::string, std::string>{"impacts", ""}}};
  struct Word {
    std::string_view value, en, ar;
  };
  for (const Word& w : {Word{"high", "High", "مرتفع"}, Word{"medium", "Medium", "متوسط"}, Word{"low", "Low", "منخفض"}})
    out.push_back(Pill{std::string(d::tr(ar, w.en, w.ar)), d::listed(filter.impacts, w.value),
                       std::pair<std::string, std::string>{"impacts", news::toggle_list_value(list, w.value, ',')}});
  return out;
}

std::vector<Pill> currency_pills(const ReadParams& params, const CalendarFilter& filter,
                                 const std::vector<news::CalendarEvent>& events) {
  namespace d = calendar_table_detail;
  const std::string_view list = params.param("currencies");
  std::vector<Pill> out{{std::string(d::tr(is_arabic(params.lang), "All", "الكل")), filter.currencies.empty(),
                         std::pair<std::string, std::string>{"currencies", ""}}};
  for (const std::string_view code : d::kListedCurrencies) {
    const auto n =
        std::count_if(events.begin(), events.end(), [&](const news::CalendarEvent& e) { return e.currency == code; });
    out.push_back(Pill{std::string(code) + " " + std::to_string(n), d::listed(filter.currencies, code),
                       std::pair<std::string, std::string>{"currencies", news::toggle_list_value(list, code, ',')}});
  }
  return out;
}

std::vector<TableLine> calendar_table_lines(const std::vector<const news::CalendarEvent*>& kept, int64_t now_s,
                                            std::string_view open, bool ar) {
  namespace d = calendar_table_detail;
  namespace c = ui::news_colors;
  std::vector<TableLine> out;
  const int64_t today = utc_day(now_s);
  const std::optional<std::string> next = next_release_id(kept, now_s);
  size_t drawn = 0;
  for (const DayGroup& g : day_groups(kept)) {
    TableLine head;
    head.kind = TableLine::Kind::Day;
    head.text = g.day ? std::string(news::weekday_label(*g.day, ar)) + " " + news::day_month_label(*g.day, ar)
                      : std::string(d::tr(ar, "Tentative", "غير محدد"));
    head.colour = g.day == today ? c::kAmber : c::kText;
    head.count = d::count_text(g.rows.size(), ar);
    out.push_back(std::move(head));
    for (size_t i = 0; i < g.rows.size(); ++i) {
      if (drawn == kRowCap) {
        TableLine cap;
        cap.kind = TableLine::Kind::Cap;
        cap.text = "+" + std::to_string(kept.size() - kRowCap) + " " +
                   std::string(d::tr(ar, "more: narrow the filters", "أخرى: ضيّق التصفية"));
        cap.colour = c::kMuted;
        out.push_back(std::move(cap));
        return out;
      }
      const news::CalendarEvent& e = *g.rows[i];
      if (g.day == today && e.released_at && !e.all_day && *e.released_at > now_s) {
        const news::CalendarEvent* before = i > 0 ? g.rows[i - 1] : nullptr;
        if (!before || before->all_day || !before->released_at || *before->released_at <= now_s) {
          TableLine now;
          now.kind = TableLine::Kind::Now;
          now.text = std::string(d::tr(ar, "Now", "الآن")) + " " + d::clock_text(now_s);
          now.colour = c::kAmber;
          out.push_back(std::move(now));
        }
      }
      out.push_back(d::release_line(e, next && e.event_id == *next, now_s, open, ar));
      ++drawn;
    }
  }
  return out;
}

HistoryHeading history_heading(const std::vector<news::CalendarEvent>* events, std::string_view open,
                               const news::ReleaseHistory* history, bool ar) {
  namespace d = calendar_table_detail;
  const news::CalendarEvent* selected = nullptr;
  if (events)
    for (const news::CalendarEvent& e : *events)
      if (e.ebase_id && std::to_string(*e.ebase_id) == open) {
        selected = &e;
        break;
      }
  HistoryHeading out;
  if (!history) {
    out.title = selected ? selected->title : std::string(d::tr(ar, "Release history", "سجل الإصدارات"));
    return out;
  }
  out.title = selected && !selected->title.empty() ? selected->title : history->title;
  out.impact = selected ? selected->impact : history->impact;
  out.meta = d::dash_if_blank(selected ? selected->currency : history->currency) + "  " +
             std::string(importance_label(ar, out.impact));
  return out;
}

std::string history_summary(size_t count, int64_t first_s, bool ar) {
  return std::to_string(count) + (ar ? " إصداراً منذ " : " releases since ") + release_date_label(first_s, ar);
}

std::vector<HistoryRow> latest_release_rows(const news::ReleaseHistory& history, std::string_view title, bool ar) {
  namespace d = calendar_table_detail;
  std::vector<HistoryRow> out;
  for (auto it = history.points.rbegin(); it != history.points.rend() && out.size() < 12; ++it) {
    const news::HistoryPoint& p = *it;
    if (p.actual.empty()) continue;
    std::string previous = d::dash_if_blank(p.previous);
    if (!p.revised.empty()) previous += " \u2192 " + p.revised;
    out.push_back(HistoryRow{release_date_label(p.date, ar), p.actual, d::dash_if_blank(p.forecast),
                             std::move(previous),
                             result_colour(p.actual_value, p.forecast_value, p.previous_value, title)});
  }
  return out;
}

}  // namespace kova::tools::economic_calendar
