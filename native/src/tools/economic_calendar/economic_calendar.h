#pragma once
// Economic Calendar ("economic-calendar"): every release of one week (or of
// today) with previous, forecast and result, filtered on the device, and the
// history of one release series beside the table. Choices are pane
// parameters: `view` ("week" or "today"), `week` (a day of the week shown,
// "YYYY-MM-DD"), `results` ("all" or "only"), `impacts` and `currencies`
// (lists joined with ","), `search`, `open` (the series id whose history is
// open) and `range` ("1y", "5y", "all") of the history chart.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/news/news_records.h"
#include "core/news/release_history.h"
#include "native/src/tool/entry_tool.h"

namespace kova::tools::economic_calendar {

// The first week the calendar shows: Sunday 2006-12-31.
inline constexpr int64_t kFirstWeek = 13'513;

// The UTC day of a second (floor) and the Sunday on or before a day.
int64_t utc_day(int64_t s);
int64_t week_of_day(int64_t day);
// Whether the week after `week` can still be written as a four-digit date.
bool has_next_week(int64_t week);

// The week the pane shows at `today` (a day number): its `week` parameter's
// Sunday, the current week when it is not a date, never before kFirstWeek.
int64_t shown_week(const ReadParams& params, int64_t today);

// The list read first ("/api/news/terminal/calendar?week=YYYY-MM-DD", 60 s
// for the current week, else 900 s; "/.../calendar/today?tz=UTC", 60 s, in
// today mode), then the history read of `open` when it is an unsigned 32-bit
// decimal ("/.../calendar/history?ebaseId=N", 900 s).
std::vector<ReadRequest> economic_calendar_reads(const ReadParams& params, int64_t now_s);

// `open` read as an unsigned 32-bit decimal (one leading "+" allowed).
std::optional<uint32_t> open_series(std::string_view open);

// The answer of either read: a ReleaseHistory for a history path, else the
// list of CalendarEvent. Never an error.
PaneModel economic_calendar_parse(std::string_view path, const boost::json::value& body);

// The device-side filters of the table.
struct CalendarFilter {
  std::vector<std::string> impacts;     // empty: every impact
  std::vector<std::string> currencies;  // empty: every currency
  bool results_only = false;
  std::string needle;  // trimmed and lower-cased; empty: no search
};
CalendarFilter calendar_filter_of(const ReadParams& params);
std::vector<const news::CalendarEvent*> calendar_filter(const std::vector<news::CalendarEvent>& events,
                                                        const CalendarFilter& filter);

// The next release among the kept ones: the earliest timed, not all-day
// release without a result after `now_s` (first in list order on a tie), by
// its event id; none when there is none.
std::optional<std::string> next_release_id(const std::vector<const news::CalendarEvent*>& kept, int64_t now_s);

// The kept releases by UTC day (the untimed ones first, as one group with no
// day), days ascending; inside a group all-day first, then by time, ties in
// list order.
struct DayGroup {
  std::optional<int64_t> day;
  std::vector<const news::CalendarEvent*> rows;
};
std::vector<DayGroup> day_groups(const std::vector<const news::CalendarEvent*>& kept);

// "Mar 2 – Mar 8 2025" (Arabic "2 مارس – 8 مارس 2025") of a week's Sunday.
std::string week_label(int64_t week, bool arabic);
// "Mar 6 2025" of a second (its UTC day).
std::string release_date_label(int64_t s, bool arabic);
// The impact word as shown: "Low", "Medium", "High", "Holiday", else "—".
std::string_view importance_label(bool arabic, std::string_view impact);
// The colour of a result against its reference (light when in line or not compared).
ui::Color result_colour(std::optional<double> actual, std::optional<double> forecast,
                        std::optional<double> previous, std::string_view title);

// The earliest release time the history chart shows for the `range`
// parameter: a year back for "1y", none for "all", five years back otherwise.
std::optional<int64_t> range_start(std::string_view range, int64_t now_s);

// The largest number of release rows the table draws.
inline constexpr size_t kRowCap = 400;

// A pill of the toolbar or the filter row: its label, whether it shows
// selected, and the parameter it sets when pressed (none: inert).
struct Pill {
  std::string label;
  bool selected = false;
  std::optional<std::pair<std::string, std::string>> sets;
  friend bool operator==(const Pill&, const Pill&) = default;
};
// "‹", "This week", "›" of the shown week at `today`.
std::vector<Pill> week_pills(int64_t week, int64_t today, bool arabic);
// "All", "High", "Medium", "Low", then "All" and one pill per listed
// currency with its count over the whole answer.
std::vector<Pill> impact_pills(const ReadParams& params, const CalendarFilter& filter);
std::vector<Pill> currency_pills(const ReadParams& params, const CalendarFilter& filter,
                                 const std::vector<news::CalendarEvent>& events);

// One line of the table as drawn: a day header, the "Now" marker, a release
// row, or the note of the rows left out past the cap.
struct TableLine {
  enum class Kind : uint8_t { Day, Now, Release, Cap };
  Kind kind = Kind::Release;
  std::string text;   // Day: the title; Now and Cap: the text; Release: the time
  ui::Color colour;   // of `text`
  std::string count;  // Day: "n releases"
  bool next = false;  // Release: the next release ("Next" under the time)
  std::string currency, title, actual, forecast, previous;
  ui::Color dot, title_colour, actual_colour, previous_colour;
  std::optional<Pill> hist;  // Release with a series id
};
std::vector<TableLine> calendar_table_lines(const std::vector<const news::CalendarEvent*>& kept, int64_t now_s,
                                            std::string_view open, bool arabic);

// The history panel's heading: the open release of the list (the first whose
// series id written in decimal equals `open`) gives the title, currency and
// impact; without one, the history answer does (`history` null: still
// loading, "Release history"). `meta` is the currency ("—" when blank), two
// blanks and the impact's label.
struct HistoryHeading {
  std::string title, meta, impact;
};
HistoryHeading history_heading(const std::vector<news::CalendarEvent>* events, std::string_view open,
                               const news::ReleaseHistory* history, bool arabic);
// "12 releases since Mar 6 2024" (Arabic "12 إصداراً منذ 6 مارس 2024").
std::string history_summary(size_t count, int64_t first_s, bool arabic);

// The "Latest releases" rows of a history: newest first, results only, at
// most 12; cells date, actual, forecast, previous.
struct HistoryRow {
  std::string date, actual, forecast, previous;
  ui::Color actual_colour;
};
std::vector<HistoryRow> latest_release_rows(const news::ReleaseHistory& history, std::string_view title,
                                            bool arabic);

// The pane at the wall time `now_s` (seconds since 1970 UTC).
ToolElement economic_calendar_view(const ViewCtx& ctx, int64_t now_s);

// The history panel of the series read at `history_path`; `events` is the
// list answer when there is one (for the open release's own title, currency
// and impact).
ToolElement release_history_panel(const ViewCtx& ctx, const std::vector<news::CalendarEvent>* events,
                                  std::string_view history_path, int64_t now_s);

// The row in a full-width container with 12 pixels of room on its right,
// so it lines up with rows scrolled beside a scroll bar.
ToolElement right_gutter_row(ToolElement row);

std::unique_ptr<Tool> make(const ToolEntry& entry);

}  // namespace kova::tools::economic_calendar
