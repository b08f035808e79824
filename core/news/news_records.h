#pragma once
// Records of the platform's news answers: the news feed's items and the
// economic calendar's releases, their readers, and the feed's device-side
// filter. Readers never fail: an element that cannot make a record is
// skipped, a field of the wrong kind takes its empty value. Every text is
// cleaned of direction and control characters (answer_text.h).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/json/fwd.hpp>

namespace kova::news {

// ---- News feed ----

struct NewsItem {
  std::string headline;  // trimmed, never empty
  int64_t ts = 0;        // seconds since 1970 UTC
  std::string impact;    // "high", "medium", "data-release" or "normal"
  std::string topic;     // trimmed, may be empty
  std::vector<std::string> currencies;
  std::string summary;  // trimmed, may be empty
  bool is_source = false;
  friend bool operator==(const NewsItem&, const NewsItem&) = default;
};

struct NewsFeed {
  std::optional<int64_t> as_of;
  std::vector<NewsItem> items;  // newest first; equal times in answer order
};

// One element of the feed's "items": none when its trimmed headline is empty
// or its "ts" does not read as a date-time.
std::optional<NewsItem> decode_news_item(const boost::json::value& element);

// The feed answer: "items" (an array, else empty), sorted stably newest
// first, and "as_of".
NewsFeed read_news_feed(const boost::json::value& answer);

// The topic as shown: in Arabic the platform's known English topic names are
// translated; every other topic is shown as sent.
std::string_view topic_label(std::string_view topic, bool arabic);

// The pieces of a list value split at `sep`, empty pieces dropped, in order.
std::vector<std::string> split_list(std::string_view list, char sep);
// The list without every copy of `value` when it holds it, else with `value`
// appended; joined with `sep`.
std::string toggle_list_value(std::string_view list, std::string_view value, char sep);

// Non-empty topics of all items with their counts, largest first, equal
// counts by topic in byte order.
std::vector<std::pair<std::string, size_t>> topic_counts(const std::vector<NewsItem>& items);

// The items that match, in order: `impact` is "all" or the item's impact;
// `topics` is empty or holds the item's topic; `needle` (already trimmed and
// lower-cased) is empty or found in the lower-cased headline, summary, topic,
// topic label in the pane's language and currencies, joined with blanks.
std::vector<const NewsItem*> news_feed_filter(const std::vector<NewsItem>& items,
                                              std::string_view impact,
                                              const std::vector<std::string>& topics,
                                              std::string_view needle, bool arabic);

// ---- Economic calendar ----

struct CalendarEvent {
  std::string title;     // never empty
  std::string impact;    // "low", "medium", "high", "holiday" or "unknown"
  std::string event_id;  // never empty: "ev-<position>" when the answer has none
  std::optional<int64_t> ebase_id;
  std::string currency;  // upper case
  bool all_day = false;
  std::string actual;
  std::optional<double> actual_value;
  std::string forecast;
  std::optional<double> forecast_value;
  std::string previous;
  std::optional<double> previous_value;
  std::string revised;
  std::optional<int64_t> released_at;
  friend bool operator==(const CalendarEvent&, const CalendarEvent&) = default;
};

// One element of "events" at its position in the array (skipped elements
// counted): none when the trimmed title is empty.
std::optional<CalendarEvent> decode_calendar_event(const boost::json::value& element,
                                                   size_t position);

// "events" of the answer, sorted stably by release time, untimed first.
std::vector<CalendarEvent> read_calendar_events(const boost::json::value& answer);

// ---- Earnings ----

struct EarningsRow {
  std::string ticker;  // never blank
  std::string name;    // the ticker when the answer has none
  std::string sector;  // "" for the answer's "—"
  std::string date;    // as read; starts with a valid year-month-day
  std::string fiscal_quarter;
  std::string mcap_text;
  std::optional<double> mcap;  // dollars: "2.5B" gives 2.5e9
  bool before_open = false;    // "time" is exactly "bmo"
  std::optional<double> eps_est, eps_act, surprise_pct, eps_last_year, n_est;
  friend bool operator==(const EarningsRow&, const EarningsRow&) = default;
};

struct EarningsCalendar {
  std::vector<EarningsRow> earnings;      // answer order
  std::vector<std::string> closed_dates;  // the text elements of "closedDates"
};

// A market capitalisation text in dollars: a last "K", "M", "B" or "T" (any
// case) multiplies; the rest trimmed must read as a finite number.
std::optional<double> mcap_dollars(std::string_view text);

// One element of "earnings": none without a ticker or a readable date.
std::optional<EarningsRow> decode_earnings_row(const boost::json::value& element);

// "earnings" and "closedDates" of the answer; never fails.
EarningsCalendar read_earnings_calendar(const boost::json::value& answer);

}  // namespace kova::news
