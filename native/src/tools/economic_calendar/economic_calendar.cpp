#include "native/src/tools/economic_calendar/economic_calendar.h"

#include <algorithm>

#include <boost/json/value.hpp>

#include "core/news/answer_text.h"
#include "core/news/news_dates.h"
#include "core/text/white_space.h"
#include "core/time/market_calendar.h"
#include "native/src/ui/news_widgets.h"

namespace kova::tools::economic_calendar {

int64_t utc_day(int64_t s) { return s / 86'400 - (s % 86'400 < 0 ? 1 : 0); }

int64_t week_of_day(int64_t day) {
  const int64_t m = ((day + 4) % 7 + 7) % 7;
  return day - m;
}

bool has_next_week(int64_t week) { return day_text(week + 7).size() == 10; }

int64_t shown_week(const ReadParams& params, int64_t today) {
  const std::optional<int64_t> day = news::parse_iso_date_days(params.param("week"));
  return std::max(week_of_day(day ? *day : today), kFirstWeek);
}

std::optional<uint32_t> open_series(std::string_view open) {
  if (!open.empty() && open.front() == '+') open.remove_prefix(1);
  if (open.empty() || open.size() > 10) return std::nullopt;
  uint64_t n = 0;
  for (const char c : open) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + uint64_t(c - '0');
  }
  if (n > 0xFFFF'FFFFull) return std::nullopt;
  return static_cast<uint32_t>(n);
}

std::vector<ReadRequest> economic_calendar_reads(const ReadParams& params, int64_t now_s) {
  const int64_t today = utc_day(std::max<int64_t>(now_s, 0));
  std::vector<ReadRequest> out;
  if (params.param("view") == "today") {
    out.push_back({"/api/news/terminal/calendar/today?tz=UTC", 60});
  } else {
    const int64_t week = shown_week(params, today);
    out.push_back({"/api/news/terminal/calendar?week=" + day_text(week),
                   week == week_of_day(today) ? uint64_t{60} : uint64_t{900}});
  }
  if (const std::optional<uint32_t> id = open_series(params.param("open")))
    out.push_back({"/api/news/terminal/calendar/history?ebaseId=" + std::to_string(*id), 900});
  return out;
}

PaneModel economic_calendar_parse(std::string_view path, const boost::json::value& body) {
  if (path.find("/calendar/history") != std::string_view::npos)
    return PaneModel::make(news::read_release_history(body));
  return PaneModel::make(news::read_calendar_events(body));
}

CalendarFilter calendar_filter_of(const ReadParams& params) {
  CalendarFilter f;
  f.impacts = news::split_list(params.param("impacts"), ',');
  f.currencies = news::split_list(params.param("currencies"), ',');
  f.results_only = params.param("results") == "only";
  f.needle = news::lower_text(trim_white_space(params.param("search")));
  return f;
}

std::vector<const news::CalendarEvent*> calendar_filter(const std::vector<news::CalendarEvent>& events,
                                                        const CalendarFilter& filter) {
  const auto holds = [](const std::vector<std::string>& list, const std::string& v) {
    return list.empty() || std::find(list.begin(), list.end(), v) != list.end();
  };
  std::vector<const news::CalendarEvent*> out;
  out.reserve(events.size());
  for (const news::CalendarEvent& e : events) {
    if (!holds(filter.impacts, e.impact) || !holds(filter.currencies, e.currency)) continue;
    if (filter.results_only && e.actual.empty()) continue;
    if (!filter.needle.empty() && news::lower_text(e.title).find(filter.needle) == std::string::npos &&
        news::lower_text(e.currency).find(filter.needle) == std::string::npos)
      continue;
    out.push_back(&e);
  }
  return out;
}

std::optional<std::string> next_release_id(const std::vector<const news::CalendarEvent*>& kept, int64_t now_s) {
  const news::CalendarEvent* best = nullptr;
  for (const news::CalendarEvent* e : kept) {
    if (!e->released_at || e->all_day || !e->actual.empty() || *e->released_at <= now_s) continue;
    if (!best || *e->released_at < *best->released_at) best = e;
  }
  if (!best) return std::nullopt;
  return best->event_id;
}

std::vector<DayGroup> day_groups(const std::vector<const news::CalendarEvent*>& kept) {
  std::vector<DayGroup> groups;
  std::vector<const news::CalendarEvent*> rows = kept;
  std::stable_sort(rows.begin(), rows.end(), [](const news::CalendarEvent* a, const news::CalendarEvent* b) {
    const auto group_key = [](const news::CalendarEvent* e) {
      return e->released_at ? std::optional<int64_t>(utc_day(*e->released_at)) : std::nullopt;
    };
    const std::optional<int64_t> ga = group_key(a), gb = group_key(b);
    if (ga != gb) return ga < gb;  // none sorts first
    if (a->all_day != b->all_day) return a->all_day;
    return a->released_at < b->released_at;
  });
  for (const news::CalendarEvent* e : rows) {
    const std::optional<int64_t> day =
        e->released_at ? std::optional<int64_t>(utc_day(*e->released_at)) : std::nullopt;
    if (groups.empty() || groups.back().day != day) groups.push_back(DayGroup{day, {}});
    groups.back().rows.push_back(e);
  }
  return groups;
}

std::string week_label(int64_t week, bool arabic) {
  return news::day_month_label(week, arabic) + " \u2013 " + news::day_month_label(week + 6, arabic) + " " +
         std::to_string(civil_from_days(week + 6).year);
}

std::string release_date_label(int64_t s, bool arabic) {
  const int64_t day = utc_day(s);
  return news::day_month_label(day, arabic) + " " + std::to_string(civil_from_days(day).year);
}

std::string_view importance_label(bool arabic, std::string_view impact) {
  if (impact == "low") return arabic ? "منخفض" : "Low";
  if (impact == "medium") return arabic ? "متوسط" : "Medium";
  if (impact == "high") return arabic ? "مرتفع" : "High";
  if (impact == "holiday") return arabic ? "عطلة" : "Holiday";
  return "\u2014";
}

ui::Color result_colour(std::optional<double> actual, std::optional<double> forecast,
                        std::optional<double> previous, std::string_view title) {
  const std::optional<int> v = news::result_verdict(actual, forecast, previous, news::higher_is_better(title));
  if (!v || *v == 0) return ui::news_colors::kText;
  return *v > 0 ? ui::news_colors::kGreen : ui::news_colors::kRed;
}

std::optional<int64_t> range_start(std::string_view range, int64_t now_s) {
  if (range == "all") return std::nullopt;
  return now_s - (range == "1y" ? int64_t{31'557'600} : int64_t{157'788'000});
}

namespace {

class EconomicCalendarTool final : public EntryTool {
 public:
  using EntryTool::EntryTool;
  std::vector<ReadRequest> reads(const ReadParams& params) const override {
    return economic_calendar_reads(params, params.wall_s());
  }
  ParsedAnswer parse_answer(const ReadRequest& request, const boost::json::value& body) const override {
    return economic_calendar_parse(request.path, body);
  }
  ToolElement view(const ViewCtx& ctx) const override { return economic_calendar_view(ctx, ctx.wall_s()); }
};

}  // namespace

std::unique_ptr<Tool> make(const ToolEntry& entry) { return std::make_unique<EconomicCalendarTool>(entry); }

}  // namespace kova::tools::economic_calendar
