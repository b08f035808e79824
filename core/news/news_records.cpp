#include "core/news/news_records.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <boost/json/value.hpp>

#include "core/json/fields.h"
#include "core/news/answer_text.h"
#include "core/news/news_dates.h"
#include "core/text/symbol_text.h"
#include "core/text/white_space.h"

namespace kova::news {

namespace news_records_detail {

struct TopicName {
  std::string_view en;
  std::string_view ar;
};
constexpr TopicName kTopicNames[] = {
    {"FX", "العملات"},
    {"Other", "أخرى"},
    {"Crypto", "العملات الرقمية"},
    {"Energy", "الطاقة"},
    {"Equities", "الأسهم"},
    {"Politics", "السياسة"},
    {"Geopolitics", "الجيوسياسة"},
    {"Geopolitical", "الجيوسياسة"},
    {"Commodities", "السلع"},
    {"Central Bank", "البنوك المركزية"},
    {"Central Banks", "البنوك المركزية"},
    {"Fixed Income", "السندات"},
    {"Economic Data", "البيانات الاقتصادية"},
};

bool is_clock_time(std::string_view t) {
  const auto dig = [&](size_t i) { return i < t.size() && t[i] >= '0' && t[i] <= '9'; };
  if (t.size() < 4 || !dig(0)) return false;
  if (t[1] == ':' && dig(2) && dig(3)) return true;
  return t.size() >= 5 && dig(1) && t[2] == ':' && dig(3) && dig(4);
}

std::optional<double> json_number_only(const boost::json::value& v, std::string_view key) {
  const boost::json::object* o = v.if_object();
  if (!o) return std::nullopt;
  const boost::json::value* f = o->if_contains(key);
  if (!f) return std::nullopt;
  if (f->is_double()) return f->get_double();
  if (f->is_int64()) return static_cast<double>(f->get_int64());
  if (f->is_uint64()) return static_cast<double>(f->get_uint64());
  return std::nullopt;
}

}  // namespace news_records_detail

std::optional<NewsItem> decode_news_item(const boost::json::value& element) {
  NewsItem item;
  item.headline = json_field_trimmed(element, "headline");
  const std::optional<int64_t> ts = parse_date_time_secs(json_field_text(element, "ts"));
  if (item.headline.empty() || !ts) return std::nullopt;
  item.ts = *ts;
  const std::string impact = json_field_text(element, "impact");
  item.impact = impact == "high" || impact == "medium" || impact == "data-release" ? impact
                                                                                   : "normal";
  item.topic = json_field_trimmed(element, "topic");
  item.summary = json_field_trimmed(element, "summary");
  for (std::string& c : json_field_string_list(element, "currencies"))
    item.currencies.push_back(clean_answer_text(c));
  item.is_source = json_field_text(element, "status") == "source";
  return item;
}

NewsFeed read_news_feed(const boost::json::value& answer) {
  NewsFeed feed;
  for (const boost::json::value& e : json_field_array(answer, "items"))
    if (std::optional<NewsItem> item = decode_news_item(e)) feed.items.push_back(std::move(*item));
  std::stable_sort(feed.items.begin(), feed.items.end(),
                   [](const NewsItem& a, const NewsItem& b) { return a.ts > b.ts; });
  feed.as_of = parse_date_time_secs(json_field_text(answer, "as_of"));
  return feed;
}

std::string_view topic_label(std::string_view topic, bool arabic) {
  if (arabic)
    for (const auto& n : news_records_detail::kTopicNames)
      if (n.en == topic) return n.ar;
  return topic;
}

std::vector<std::string> split_list(std::string_view list, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(sep, start);
    if (end == std::string_view::npos) end = list.size();
    if (end > start) out.emplace_back(list.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::string toggle_list_value(std::string_view list, std::string_view value, char sep) {
  std::vector<std::string> pieces = split_list(list, sep);
  const auto held = std::find(pieces.begin(), pieces.end(), value);
  if (held != pieces.end())
    std::erase(pieces, std::string(value));
  else
    pieces.emplace_back(value);
  std::string out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) out.push_back(sep);
    out += pieces[i];
  }
  return out;
}

std::vector<std::pair<std::string, size_t>> topic_counts(const std::vector<NewsItem>& items) {
  std::map<std::string, size_t> counts;
  for (const NewsItem& item : items)
    if (!item.topic.empty()) ++counts[item.topic];
  std::vector<std::pair<std::string, size_t>> out(counts.begin(), counts.end());
  std::stable_sort(out.begin(), out.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  return out;
}

std::vector<const NewsItem*> news_feed_filter(const std::vector<NewsItem>& items,
                                              std::string_view impact,
                                              const std::vector<std::string>& topics,
                                              std::string_view needle, bool arabic) {
  std::vector<const NewsItem*> out;
  std::string haystack;
  for (const NewsItem& item : items) {
    if (impact != "all" && impact != item.impact) continue;
    if (!topics.empty() && std::find(topics.begin(), topics.end(), item.topic) == topics.end())
      continue;
    if (!needle.empty()) {
      haystack = item.headline;
      haystack += ' ';
      haystack += item.summary;
      haystack += ' ';
      haystack += item.topic;
      haystack += ' ';
      haystack += topic_label(item.topic, arabic);
      haystack += ' ';
      for (size_t i = 0; i < item.currencies.size(); ++i) {
        if (i > 0) haystack += ' ';
        haystack += item.currencies[i];
      }
      if (lower_text(haystack).find(needle) == std::string::npos) continue;
    }
    out.push_back(&item);
  }
  return out;
}

std::optional<CalendarEvent> decode_calendar_event(const boost::json::value& element,
                                                   size_t position) {
  namespace d = news_records_detail;
  CalendarEvent ev;
  ev.title = json_field_trimmed(element, "title");
  if (ev.title.empty()) return std::nullopt;
  const std::string impact = json_field_trimmed(element, "impact");
  ev.impact = impact == "low" || impact == "medium" || impact == "high" || impact == "holiday"
                  ? impact
                  : "unknown";
  std::string clock = json_field_trimmed(element, "rawTime");
  if (clock.empty()) clock = json_field_trimmed(element, "time");
  ev.event_id = json_field_trimmed(element, "eventId");
  if (ev.event_id.empty()) ev.event_id = "ev-" + std::to_string(position);
  if (const boost::json::object* o = element.if_object())
    if (const boost::json::value* id = o->if_contains("ebaseId")) {
      if (id->is_int64()) ev.ebase_id = id->get_int64();
      if (id->is_uint64() && id->get_uint64() <= uint64_t(INT64_MAX))
        ev.ebase_id = static_cast<int64_t>(id->get_uint64());
    }
  ev.currency = to_upper_text(json_field_trimmed(element, "currency"));
  ev.all_day = !d::is_clock_time(clock) || ev.impact == "holiday";
  ev.actual = json_field_trimmed(element, "actual");
  ev.forecast = json_field_trimmed(element, "forecast");
  ev.previous = json_field_trimmed(element, "previous");
  ev.revised = json_field_trimmed(element, "revised");
  ev.actual_value = d::json_number_only(element, "actualNumeric");
  ev.forecast_value = d::json_number_only(element, "forecastNumeric");
  ev.previous_value = d::json_number_only(element, "previousNumeric");
  ev.released_at = parse_date_time_secs(json_field_text(element, "dateTimeUTC"));
  return ev;
}

std::vector<CalendarEvent> read_calendar_events(const boost::json::value& answer) {
  std::vector<CalendarEvent> out;
  const auto elements = json_field_array(answer, "events");
  for (size_t i = 0; i < elements.size(); ++i)
    if (std::optional<CalendarEvent> ev = decode_calendar_event(elements[i], i))
      out.push_back(std::move(*ev));
  std::stable_sort(out.begin(), out.end(), [](const CalendarEvent& a, const CalendarEvent& b) {
    if (!a.released_at || !b.released_at) return !a.released_at && b.released_at;
    return *a.released_at < *b.released_at;
  });
  return out;
}

std::optional<double> mcap_dollars(std::string_view text) {
  if (trim_white_space(text).empty()) return std::nullopt;
  double mult = 1;
  switch (text.back()) {
    case 'K': case 'k': mult = 1e3; break;
    case 'M': case 'm': mult = 1e6; break;
    case 'B': case 'b': mult = 1e9; break;
    case 'T': case 't': mult = 1e12; break;
    default: break;
  }
  if (mult != 1) text.remove_suffix(1);
  const std::optional<double> x = parse_float_text(trim_white_space(text));
  if (!x || !std::isfinite(*x * mult)) return std::nullopt;
  return *x * mult;
}

std::optional<EarningsRow> decode_earnings_row(const boost::json::value& element) {
  namespace d = news_records_detail;
  EarningsRow row;
  row.ticker = json_field_trimmed(element, "t");
  row.date = json_field_trimmed(element, "iso");
  if (row.ticker.empty() || !parse_iso_date_days(row.date)) return std::nullopt;
  row.mcap_text = json_field_trimmed(element, "mcap");
  row.mcap = mcap_dollars(row.mcap_text);
  row.sector = json_field_trimmed(element, "s");
  if (row.sector == "\u2014") row.sector.clear();
  row.name = json_field_trimmed(element, "n");
  if (row.name.empty()) row.name = row.ticker;
  row.before_open = json_field_text(element, "time") == "bmo";
  row.fiscal_quarter = json_field_trimmed(element, "fq");
  const auto number = [&](std::string_view key) {
    std::optional<double> x = d::json_number_only(element, key);
    return x && std::isfinite(*x) ? x : std::nullopt;
  };
  row.eps_est = number("epsEst");
  row.eps_act = number("epsAct");
  row.surprise_pct = number("surprisePct");
  row.eps_last_year = number("epsLastYear");
  row.n_est = number("nEst");
  return row;
}

EarningsCalendar read_earnings_calendar(const boost::json::value& answer) {
  EarningsCalendar out;
  for (const boost::json::value& e : json_field_array(answer, "earnings"))
    if (std::optional<EarningsRow> row = decode_earnings_row(e)) out.earnings.push_back(std::move(*row));
  for (const boost::json::value& e : json_field_array(answer, "closedDates"))
    if (e.is_string()) out.closed_dates.push_back(clean_answer_text(e.get_string()));
  return out;
}

}  // namespace kova::news
