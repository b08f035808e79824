#include "native/src/tools/economic_calendar/economic_calendar.h"

#include <gtest/gtest.h>

#include <boost/json/value.hpp>

#include "core/json/json.h"
#include "core/news/news_dates.h"
#include "native/src/tool/tool_ref.h"
#include "native/src/ui/news_widgets.h"
#include "toolkit/widget/user_interface.h"

namespace kova::tools::economic_calendar {
namespace {

namespace c = ui::news_colors;

int64_t at(std::string_view t) { return *news::parse_date_time_secs(t); }
const int64_t kThursday = at("2025-03-06T12:00:00Z");

TEST(EconomicCalendarReads, WeeksTodayAndOpen) {
  struct Case {
    PaneParams params;
    int64_t now;
    std::vector<ReadRequest> want;
  };
  const std::string week = "/api/news/terminal/calendar?week=";
  const std::string hist = "/api/news/terminal/calendar/history?ebaseId=";
  const Case cases[] = {
      {{}, kThursday, {{week + "2025-03-02", 60}}},
      {{{"week", "2025-03-08"}}, kThursday, {{week + "2025-03-02", 60}}},
      {{{"week", "2025-03-09"}}, kThursday, {{week + "2025-03-09", 900}}},
      {{{"week", "2025-02-30"}}, kThursday, {{week + "2025-03-02", 60}}},
      {{{"week", "next week"}}, kThursday, {{week + "2025-03-02", 60}}},
      {{{"week", ""}}, kThursday, {{week + "2025-03-02", 60}}},
      {{{"week", "1999-05-05"}}, kThursday, {{week + "2006-12-31", 900}}},
      {{{"week", "2025/02/26 and more"}}, kThursday, {{week + "2025-02-23", 900}}},
      {{{"week", "9999-12-31"}}, kThursday, {{week + "9999-12-26", 900}}},
      {{{"week", "1969-12-31"}}, kThursday, {{week + "2006-12-31", 900}}},
      {{{"view", "today"}, {"week", "2020-01-01"}}, kThursday, {{"/api/news/terminal/calendar/today?tz=UTC", 60}}},
      {{{"view", "Today"}}, kThursday, {{week + "2025-03-02", 60}}},
      // Midnight UTC starting a Sunday, the last second of a year, before 1970.
      {{}, at("2025-03-09T00:00:00Z"), {{week + "2025-03-09", 60}}},
      {{}, at("2025-03-08T23:59:59Z"), {{week + "2025-03-02", 60}}},
      {{}, at("2024-12-31T23:59:59Z"), {{week + "2024-12-29", 60}}},
      {{{"week", "2024-12-29"}}, at("2025-01-01T00:00:00Z"), {{week + "2024-12-29", 60}}},
      {{}, -5, {{week + "2006-12-31", 900}}},
      {{{"week", "2006-12-31"}}, at("2007-01-06T10:00:00Z"), {{week + "2006-12-31", 60}}},
      {{{"open", "4211"}}, kThursday, {{week + "2025-03-02", 60}, {hist + "4211", 900}}},
      {{{"open", "+4211"}, {"view", "today"}},
       kThursday,
       {{"/api/news/terminal/calendar/today?tz=UTC", 60}, {hist + "4211", 900}}},
      {{{"open", "0004294967295"}}, kThursday, {{week + "2025-03-02", 60}}},
      {{{"open", "4294967295"}}, kThursday, {{week + "2025-03-02", 60}, {hist + "4294967295", 900}}},
      {{{"open", "007"}}, kThursday, {{week + "2025-03-02", 60}, {hist + "7", 900}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.want.back().path);
    EXPECT_EQ(economic_calendar_reads(ReadParams{"", &k.params, Lang::en}, k.now), k.want);
  }
  for (std::string_view bad : {"-4211", "42.1", "", "4294967296", "++1", "+", " 42", "42 ", "4211&x=1", "١٢"}) {
    const PaneParams p{{"open", std::string(bad)}};
    EXPECT_EQ(economic_calendar_reads(ReadParams{"", &p, Lang::en}, kThursday).size(), 1u) << bad;
  }
  const std::optional<ToolRef> tool = tool_by_id("calendar");
  ASSERT_TRUE(tool) << "the old id opens the pane";
  EXPECT_EQ((*tool)->id(), "economic-calendar");
}

TEST(EconomicCalendarReads, ParseByPath) {
  const boost::json::value body = *json::parse_strict(
      R"({"title":"CPI","points":[{"date":"2025-02-01","actualN":2},{"date":"2025-01-01","actualN":1}],
          "events":[{"title":"B","dateTimeUTC":"2025-03-07T13:30:00Z"},{"title":"A"}]})");
  const PaneModel h = economic_calendar_parse("/api/news/terminal/calendar/history?ebaseId=1", body);
  ASSERT_TRUE(h.get<news::ReleaseHistory>());
  EXPECT_EQ(h.get<news::ReleaseHistory>()->points.front().actual_value, 1.0);
  const PaneModel w = economic_calendar_parse("/api/news/terminal/calendar?week=2025-03-02", body);
  ASSERT_TRUE((w.get<std::vector<news::CalendarEvent>>()));
  EXPECT_EQ((w.get<std::vector<news::CalendarEvent>>()->front().title), "A") << "untimed first";
}

TEST(EconomicCalendarLabels, WeeksDatesAndImpacts) {
  const int64_t week = week_of_day(utc_day(kThursday));
  EXPECT_EQ(week_label(week, false), "Mar 2 \u2013 Mar 8 2025");
  EXPECT_EQ(week_label(week, true), "2 مارس \u2013 8 مارس 2025");
  EXPECT_EQ(week_label(week_of_day(utc_day(at("2024-12-31T00:00:00Z"))), false), "Dec 29 \u2013 Jan 4 2025");
  EXPECT_EQ(release_date_label(at("2025-03-06T23:59:59Z"), false), "Mar 6 2025");
  EXPECT_EQ(release_date_label(at("2024-12-31T10:00:00Z"), true), "31 ديسمبر 2024");
  EXPECT_EQ(week_of_day(-1), -4) << "floor: Wednesday 1969-12-31 is in the week of Sunday 1969-12-28";
  const std::pair<std::string_view, std::pair<std::string_view, std::string_view>> impacts[] = {
      {"low", {"Low", "منخفض"}},     {"medium", {"Medium", "متوسط"}},  {"high", {"High", "مرتفع"}},
      {"holiday", {"Holiday", "عطلة"}}, {"High", {"\u2014", "\u2014"}}, {"", {"\u2014", "\u2014"}}};
  for (const auto& [impact, want] : impacts) {
    EXPECT_EQ(importance_label(false, impact), want.first);
    EXPECT_EQ(importance_label(true, impact), want.second);
  }
  EXPECT_EQ(range_start("1y", 1'000'000'000), 1'000'000'000 - 31'557'600);
  EXPECT_EQ(range_start("2y", 1'000'000'000), 1'000'000'000 - 157'788'000) << "other values act as 5y";
  EXPECT_EQ(range_start("all", 1'000'000'000), std::nullopt);
}

TEST(EconomicCalendarToolbar, WeekPills) {
  using Set = std::optional<std::pair<std::string, std::string>>;
  const int64_t today = utc_day(kThursday);
  const int64_t current = week_of_day(today);
  std::vector<Pill> p = week_pills(current, today, false);
  EXPECT_EQ(p[0], (Pill{"\u2039", false, Set({"week", "2025-02-23"})}));
  EXPECT_EQ(p[1], (Pill{"This week", true, std::nullopt})) << "selected and inert on the current week";
  EXPECT_EQ(p[2], (Pill{"\u203A", false, Set({"week", "2025-03-09"})}));
  p = week_pills(kFirstWeek, today, true);
  EXPECT_EQ(p[0].sets, std::nullopt) << "no week before 2006-12-31";
  EXPECT_EQ(p[1], (Pill{"هذا الأسبوع", false, Set({"week", ""})}));
  const int64_t last = week_of_day(*news::parse_iso_date_days("9999-12-31"));
  EXPECT_EQ(week_pills(last, today, false)[2].sets, std::nullopt) << "10000-01-02 would read back as no date";
  EXPECT_TRUE(week_pills(last - 7, today, false)[2].sets);
}

std::vector<news::CalendarEvent> events_of(std::string_view json) {
  return news::read_calendar_events(*json::parse_strict(json));
}

TEST(EconomicCalendarFilter, ImpactsCurrenciesResultsAndSearch) {
  const std::vector<news::CalendarEvent> ev = events_of(R"({"events":[
      {"title":"CPI y/y","impact":"high","currency":"USD","actual":"3.1%"},
      {"title":"Retail Sales","impact":"medium","currency":"USD"},
      {"title":"ZEW","impact":"medium","currency":"EUR"},
      {"title":"Bank Holiday","impact":"holiday","currency":"gbp"},
      {"title":"Housing","impact":"low","currency":"USD"}]})");
  const auto titles = [&](const PaneParams& p) {
    std::vector<std::string> out;
    for (const news::CalendarEvent* e : calendar_filter(ev, calendar_filter_of(ReadParams{"", &p, Lang::en})))
      out.push_back(e->title);
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(titles({{"impacts", "high,,medium"}}), (V{"CPI y/y", "Retail Sales", "ZEW"}));
  EXPECT_EQ(titles({{"impacts", "High"}}), V{}) << "compared byte for byte";
  EXPECT_EQ(titles({{"currencies", "USD"}, {"results", "only"}}), V{"CPI y/y"});
  EXPECT_EQ(titles({{"search", "  cpi "}}), V{"CPI y/y"});
  EXPECT_EQ(titles({{"search", "gb"}}), V{"Bank Holiday"}) << "the currency is searched too";
  EXPECT_EQ(titles({{"currencies", ",GBP,"}}), V{"Bank Holiday"});

  const PaneParams p{{"impacts", "high,,medium"}, {"currencies", "USD"}};
  const ReadParams rp{"", &p, Lang::en};
  const CalendarFilter f = calendar_filter_of(rp);
  const std::vector<Pill> imp = impact_pills(rp, f);
  ASSERT_EQ(imp.size(), 4u);
  EXPECT_FALSE(imp[0].selected);
  EXPECT_EQ(imp[0].sets->second, "");
  EXPECT_TRUE(imp[1].selected);
  EXPECT_EQ(imp[1].sets->second, "medium") << "no empty piece left behind";
  EXPECT_EQ(imp[3].sets->second, "high,medium,low");
  const std::vector<Pill> cur = currency_pills(rp, f, ev);
  ASSERT_EQ(cur.size(), 10u);
  EXPECT_EQ(cur[1], (Pill{"USD 3", true, std::pair<std::string, std::string>{"currencies", ""}}));
  EXPECT_EQ(cur[2], (Pill{"EUR 1", false, std::pair<std::string, std::string>{"currencies", "USD,EUR"}}))
      << "counts over the whole answer";
  EXPECT_EQ(cur[3].label, "GBP 1");
  EXPECT_EQ(cur[9].label, "CNY 0");
  const PaneParams ar_params;
  EXPECT_EQ(impact_pills(ReadParams{"", &ar_params, Lang::ar}, {})[1].label, "مرتفع");
}

std::vector<const news::CalendarEvent*> all_of(const std::vector<news::CalendarEvent>& ev) {
  std::vector<const news::CalendarEvent*> out;
  for (const news::CalendarEvent& e : ev) out.push_back(&e);
  return out;
}

// The kinds and texts of the table lines, one letter per kind.
std::string shape(const std::vector<TableLine>& lines) {
  std::string out;
  for (const TableLine& l : lines) out += "DNRC"[size_t(l.kind)];
  return out;
}

TEST(EconomicCalendarTable, GroupsNextReleaseAndNowMarker) {
  const int64_t now = at("2025-03-06T14:00:00Z");
  const std::vector<news::CalendarEvent> ev = events_of(R"({"events":[
      {"title":"Later","eventId":"l","rawTime":"15:00","dateTimeUTC":"2025-03-06T15:00:00Z","impact":"medium"},
      {"title":"Claims","eventId":"c","rawTime":"13:30","dateTimeUTC":"2025-03-06T13:30:00Z","actual":"3.1",
       "actualNumeric":3.1,"forecastNumeric":3.0,"impact":"high","currency":"USD"},
      {"title":"Holiday","impact":"holiday","rawTime":"08:30","dateTimeUTC":"2025-03-06T08:30:00Z","currency":"JPY"},
      {"title":"Also later","eventId":"l2","rawTime":"15:00","dateTimeUTC":"2025-03-06T15:00:00Z",
       "previous":"","revised":"2.9","ebaseId":77},
      {"title":"Tomorrow","eventId":"t","rawTime":"9:00","dateTimeUTC":"2025-03-07T09:00:00Z"},
      {"title":"Someday","eventId":"s"}]})");
  std::vector<TableLine> lines = calendar_table_lines(all_of(ev), now, "77", false);
  ASSERT_EQ(shape(lines), "DRDRRNRRDR");
  EXPECT_EQ(lines[0].text, "Tentative");
  EXPECT_EQ(lines[0].colour, c::kText);
  EXPECT_EQ(lines[1].text, "Tentative");
  EXPECT_EQ(lines[1].title_colour, c::kMuted) << "no result and no time";
  EXPECT_EQ(lines[2].text, "Thu Mar 6");
  EXPECT_EQ(lines[2].colour, c::kAmber) << "today";
  EXPECT_EQ(lines[2].count, "4 releases");
  EXPECT_EQ(lines[3].title, "Holiday");
  EXPECT_EQ(lines[3].text, "All day") << "a holiday with a time";
  EXPECT_FALSE(lines[3].next);
  EXPECT_EQ(lines[3].dot, c::kBlue);
  EXPECT_EQ(lines[4].title, "Claims");
  EXPECT_EQ(lines[4].text, "13:30");
  EXPECT_EQ(lines[4].actual_colour, c::kRed) << "higher claims are worse";
  EXPECT_EQ(lines[4].title_colour, c::kText);
  EXPECT_EQ(lines[5].text, "Now 14:00");
  EXPECT_EQ(lines[6].title, "Later");
  EXPECT_TRUE(lines[6].next) << "first in list order at the same time";
  EXPECT_EQ(lines[6].text, "15:00");
  EXPECT_EQ(lines[6].colour, c::kAmber);
  EXPECT_EQ(lines[6].title_colour, c::kAmber);
  EXPECT_EQ(lines[6].currency, "\u2014");
  EXPECT_EQ(lines[6].actual, "\u2014");
  EXPECT_FALSE(lines[6].hist);
  EXPECT_FALSE(lines[7].next);
  EXPECT_EQ(lines[7].previous, "\u2014 \u2192 2.9");
  EXPECT_EQ(lines[7].previous_colour, c::kMid);
  ASSERT_TRUE(lines[7].hist);
  EXPECT_EQ(*lines[7].hist, (Pill{"Hist", true, std::pair<std::string, std::string>{"open", ""}}));
  EXPECT_EQ(lines[8].text, "Fri Mar 7");
  EXPECT_EQ(lines[8].colour, c::kText);

  // All past: no marker; all to come: the marker under the all-day rows.
  EXPECT_EQ(shape(calendar_table_lines(all_of(ev), at("2025-03-06T16:00:00Z"), "", false)), "DRDRRRRDR");
  lines = calendar_table_lines(all_of(ev), at("2025-03-06T07:00:00Z"), "", true);
  EXPECT_EQ(shape(lines), "DRDRNRRRDR");
  EXPECT_EQ(lines[4].text, "الآن 07:00");
  EXPECT_EQ(lines[2].text, "الخميس 6 مارس");
  EXPECT_EQ(lines[2].count, "4 إصدار");
  EXPECT_EQ(lines[5].title, "Claims");
  EXPECT_FALSE(lines[5].next) << "it has a result";
  EXPECT_TRUE(lines[6].next);
  EXPECT_EQ(lines[3].text, "طوال اليوم");
  EXPECT_EQ(lines[1].text, "غير محدد");
}

TEST(EconomicCalendarTable, TwinIdsResultColoursAndTheCap) {
  const int64_t now = at("2025-03-06T14:00:00Z");
  const std::vector<news::CalendarEvent> twins = events_of(R"({"events":[
      {"title":"A","eventId":"x","rawTime":"15:00","dateTimeUTC":"2025-03-06T15:00:00Z"},
      {"title":"B","eventId":"x","rawTime":"15:00","dateTimeUTC":"2025-03-06T15:00:00Z"}]})");
  const std::vector<TableLine> tl = calendar_table_lines(all_of(twins), now, "", false);
  EXPECT_TRUE(tl[2].next && tl[3].next) << "both carry the next one's id";

  struct Case {
    std::string title;
    std::optional<double> actual, forecast, previous;
    ui::Color want;
  };
  const Case cases[] = {
      {"CPI m/m", 3.1, 3.0, std::nullopt, c::kGreen},
      {"Initial Jobless Claims", 3.1, 3.0, std::nullopt, c::kRed},
      {"Unemployment Rate", 3.0, 3.0 * (1 + 1e-10), std::nullopt, c::kText},
      {"Retail Sales", 230, std::nullopt, 220, c::kGreen},
      {"Retail Sales", 230, std::nullopt, std::nullopt, c::kText},
      {"Crude Oil Inventories", -2, -1, std::nullopt, c::kGreen},
  };
  for (const Case& k : cases) EXPECT_EQ(result_colour(k.actual, k.forecast, k.previous, k.title), k.want) << k.title;

  std::string many = R"({"events":[)";
  for (int i = 0; i < 401; ++i) {
    if (i) many += ",";
    many += R"({"title":"R)" + std::to_string(i) + R"(","rawTime":"10:00","dateTimeUTC":"2025-03-0)" +
            std::to_string(3 + i % 3) + R"(T10:00:00Z"})";
  }
  std::vector<news::CalendarEvent> big = events_of(many + "]}");
  std::vector<TableLine> lines = calendar_table_lines(all_of(big), now, "", false);
  size_t rows = 0;
  for (const TableLine& l : lines) rows += l.kind == TableLine::Kind::Release;
  EXPECT_EQ(rows, 400u);
  EXPECT_EQ(lines.back().kind, TableLine::Kind::Cap);
  EXPECT_EQ(lines.back().text, "+1 more: narrow the filters");
  lines = calendar_table_lines(all_of(big), now, "", true);
  EXPECT_EQ(lines.back().text, "+1 أخرى: ضيّق التصفية");
  big.pop_back();
  EXPECT_NE(calendar_table_lines(all_of(big), now, "", false).back().kind, TableLine::Kind::Cap);
}

TEST(EconomicCalendarHistory, LatestRows) {
  const news::ReleaseHistory h = news::read_release_history(*json::parse_strict(R"({"title":"Claims","points":[
      {"date":"2024-01-04","actual":"210K","actualN":210,"forecastN":220,"previous":"200K","revised":"205K"},
      {"date":"2024-01-11","actual":"230K","actualN":230,"forecast":"220K","forecastN":220},
      {"date":"2024-01-18","actual":"215K"},
      {"date":"2024-01-25","forecast":"225K","forecastN":225}]})"));
  std::vector<HistoryRow> rows = latest_release_rows(h, "Initial Jobless Claims", false);
  ASSERT_EQ(rows.size(), 3u) << "a forecast-only point is not listed";
  EXPECT_EQ(rows[0].date, "Jan 18 2024");
  EXPECT_EQ(rows[0].actual_colour, c::kText) << "no reference";
  EXPECT_EQ(rows[0].forecast, "\u2014");
  EXPECT_EQ(rows[1].actual_colour, c::kRed);
  EXPECT_EQ(rows[2].actual_colour, c::kGreen);
  EXPECT_EQ(rows[2].previous, "200K \u2192 205K");
  EXPECT_EQ(latest_release_rows(h, "Retail Sales", true)[1].actual_colour, c::kGreen);
  EXPECT_EQ(latest_release_rows(h, "Retail Sales", true)[0].date, "18 يناير 2024");
  std::string many = R"({"points":[)";
  for (int i = 0; i < 20; ++i) many += std::string(i ? "," : "") + R"({"date":"2024-02-)" + std::to_string(10 + i) + R"(","actual":"1"})";
  EXPECT_EQ(latest_release_rows(news::read_release_history(*json::parse_strict(many + "]}")), "", false).size(), 12u);
}

TEST(EconomicCalendarHistory, HeadingAndSummary) {
  const std::vector<news::CalendarEvent> ev = events_of(R"({"events":[
      {"title":"Retail Sales","ebaseId":4211,"currency":"USD","impact":"high"},
      {"title":"Other","ebaseId":4211,"currency":"EUR","impact":"low"},
      {"title":"Blank currency","ebaseId":-7,"impact":"medium"}]})");
  news::ReleaseHistory h;
  h.title = "Retail Sales m/m";
  h.currency = "";
  h.impact = "High";
  struct Case {
    std::string_view open;
    const news::ReleaseHistory* history;
    bool ar;
    std::string title, meta, impact;
  };
  const Case cases[] = {
      {"4211", &h, false, "Retail Sales", "USD  High", "high"},
      {"4211", &h, true, "Retail Sales", "USD  مرتفع", "high"},
      {"+4211", &h, false, "Retail Sales m/m", "\u2014  \u2014", "High"},
      {"999", &h, false, "Retail Sales m/m", "\u2014  \u2014", "High"},
      {"-7", &h, false, "Blank currency", "\u2014  Medium", "medium"},
      {"4211", nullptr, false, "Retail Sales", "", ""},
      {"999", nullptr, false, "Release history", "", ""},
      {"999", nullptr, true, "سجل الإصدارات", "", ""},
  };
  for (const Case& k : cases) {
    const HistoryHeading got = history_heading(&ev, k.open, k.history, k.ar);
    EXPECT_EQ(got.title, k.title) << k.open;
    EXPECT_EQ(got.meta, k.meta) << k.open;
    EXPECT_EQ(got.impact, k.impact) << k.open;
  }
  EXPECT_EQ(history_heading(nullptr, "4211", &h, false).title, "Retail Sales m/m");
  EXPECT_EQ(history_summary(12, at("2024-03-06T13:30:00Z"), false), "12 releases since Mar 6 2024");
  EXPECT_EQ(history_summary(12, at("2024-03-06T13:30:00Z"), true), "12 إصداراً منذ 6 مارس 2024");
}

// The pane at a fixed Thursday with the week's answer and, when asked, a history.
class EconomicCalendarViewTest : public ::testing::Test {
 protected:
  void answer(std::string_view path, std::string_view json) {
    cache_[ReadKey{"economic-calendar", std::string(path)}].model =
        economic_calendar_parse(path, *json::parse_strict(json));
  }
  void fail(std::string_view path, std::string error) {
    cache_[ReadKey{"economic-calendar", std::string(path)}].error = std::move(error);
  }
  // The root's children and the body's children, laid out at `width`.
  std::pair<size_t, size_t> layout(float width) {
    ui::Renderer r;
    ui::UserInterface<PaneMsg> pane({width, 700});
    ViewCtx ctx{"economic-calendar", &cache_, &params_, "", nullptr, lang_from_arabic(arabic_)};
    ctx.content_width = width;
    pane.rebuild(economic_calendar_view(ctx, kThursday), r);
    const ui::LayoutBox& root = pane.layout();
    const size_t body = root.children.size() == 4 ? root.children[2].children.size() : 0;
    return {root.children.size(), body};
  }
  PaneParams params_;
  ResponseCache cache_;
  bool arabic_ = false;
};

constexpr std::string_view kWeekPath = "/api/news/terminal/calendar?week=2025-03-02";
constexpr std::string_view kHistPath = "/api/news/terminal/calendar/history?ebaseId=4211";

TEST_F(EconomicCalendarViewTest, StatesAndTheHistoryBesideOrInPlace) {
  EXPECT_EQ(layout(1200).first, 2u) << "toolbar and Loading…";
  fail(kWeekPath, "No connection to the platform.");
  EXPECT_EQ(layout(1200).first, 2u) << "toolbar and the error";
  answer(kWeekPath, R"({"events":[{"title":"CPI","ebaseId":4211,"currency":"USD","impact":"high",
      "rawTime":"13:30","dateTimeUTC":"2025-03-07T13:30:00Z"}]})");
  EXPECT_EQ(layout(1200).first, 4u) << "toolbar, filters, table, footer";
  params_["open"] = "4211";
  EXPECT_EQ(layout(900), (std::pair<size_t, size_t>{4, 2})) << "table and panel side by side";
  EXPECT_EQ(layout(899).second, 1u) << "the panel alone";
  fail(kHistPath, "Not found.");
  EXPECT_EQ(layout(900).second, 2u) << "a failed history stays in the panel";
  answer(kHistPath, R"({"title":"CPI y/y","points":[{"date":"2025-02-12","actual":"3.0%","actualN":3.0}]})");
  arabic_ = true;
  params_["view"] = "today";
  EXPECT_EQ(layout(1200).first, 2u) << "today's read is not in yet";
}

}  // namespace
}  // namespace kova::tools::economic_calendar

namespace kova::tools::economic_calendar {
namespace {

// The panel's lines (children of its column) at 500 px.
size_t panel_lines(const ViewCtx& ctx, const std::vector<news::CalendarEvent>* events) {
  ui::Renderer r;
  ui::UserInterface<PaneMsg> pane({500, 2000});
  pane.rebuild(release_history_panel(ctx, events, kHistPath, kThursday), r);
  const ui::LayoutBox* b = &pane.layout();
  while (b->children.size() == 1) b = &b->children[0];
  return b->children.size();
}

TEST_F(EconomicCalendarViewTest, HistoryPanelStates) {
  params_["open"] = "4211";
  const ViewCtx ctx{"economic-calendar", &cache_, &params_, "", nullptr, Lang::en};
  EXPECT_EQ(panel_lines(ctx, nullptr), 3u) << "header, note, Loading…";
  answer(kHistPath, R"({"title":"Claims","points":[{"date":"2025-01-01","actual":"1"},{"date":"2025-02-01"}]})");
  EXPECT_EQ(panel_lines(ctx, nullptr), 4u) << "meta, title, note and no past results";
  answer(kHistPath, R"({"title":"Claims","points":[
      {"date":"2015-01-01","actual":"1","actualN":1},
      {"date":"2025-01-01","actual":"2","actualN":2,"forecastN":2},
      {"date":"2025-02-01","forecast":"3","forecastN":3}]})");
  EXPECT_EQ(panel_lines(ctx, nullptr), 10u) << "range, chart, legend, heading, header and two rows";
  params_["range"] = "2y";
  EXPECT_EQ(panel_lines(ctx, nullptr), 10u);
}

}  // namespace
}  // namespace kova::tools::economic_calendar
