#include <gtest/gtest.h>

#include <boost/json/value.hpp>

#include "core/json/json.h"
#include "core/news/answer_text.h"
#include "core/news/climate_answer.h"
#include "core/news/news_dates.h"
#include "core/news/news_records.h"

namespace kova::news {
namespace {

boost::json::value doc(std::string_view text) { return *json::parse_strict(text); }

TEST(NewsDates, ParseDateTimeSecs) {
  const std::pair<std::string_view, std::optional<int64_t>> cases[] = {
      {"2024-03-10", 1'710'028'800},
      {"2024-03-10T14:30:00Z", 1'710'081'000},
      {"  2024-03-10 14:30:00Z ", 1'710'081'000},
      {"2024-03-10T14:30:00-05:00", 1'710'099'000},
      {"2024-03-10T14:30:00+05:30", 1'710'061'200},
      {"2024-03-10T14:30:00+0530", 1'710'061'200},
      {"2024-03-10T14:30:00+5:30", 1'710'061'200},
      {"2024-03-10T14:30:00+", 1'710'081'000},
      {"2024-03-10T14", 1'710'028'800},
      {"2024-03-10T1x:30", std::nullopt},
      {"2024-03-10x14:30", 1'710'028'800},
      {"2024/03/10", 1'710'028'800},
      {"2024-13-01", std::nullopt},
      {"2024-03-00", std::nullopt},
      {"2024-03-10T25:61", 1'710'122'460},
      {"2024-03-10T14:30:00.123 EST", 1'710'081'000},
      {"2024-03-10T14:30", 1'710'081'000},
      {"2024-1-05", std::nullopt},
      {"2024\xC3\xA9" "03-10", std::nullopt},
      {"", std::nullopt},
      {"1969-12-31T23:59:59Z", -1},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(std::string(text));
    EXPECT_EQ(parse_date_time_secs(text), want);
  }
  // February 31 counts on into March.
  EXPECT_EQ(parse_iso_date_days("2024-02-31"), parse_iso_date_days("2024-03-02"));
  EXPECT_EQ(parse_iso_date_days(" 2024-03-02"), std::nullopt) << "the day reader does not trim";
}

TEST(NewsDates, NewYorkDaysAndLabels) {
  const int64_t mar9 = *parse_iso_date_days("2024-03-09");
  EXPECT_EQ(ny_day_from_secs(*parse_date_time_secs("2024-03-10T03:00Z")), mar9);
  EXPECT_EQ(ny_day_from_secs(*parse_date_time_secs("2024-03-10T07:00Z")), mar9 + 1);
  // Autumn edge: 05:59 UTC is still daylight time (01:59 New York), 06:00 is 01:00.
  EXPECT_EQ(ny_day_from_secs(*parse_date_time_secs("2024-11-03T05:59Z")), mar9 + 239);
  EXPECT_EQ(ny_day_from_secs(*parse_date_time_secs("2024-11-04T04:59Z")), mar9 + 239);
  EXPECT_EQ(ny_day_from_secs(*parse_date_time_secs("2024-11-04T05:00Z")), mar9 + 240);
  EXPECT_EQ(ny_day_from_secs(0), -1);
  EXPECT_EQ(ny_day_from_secs(-86'400 * 400), -401);

  EXPECT_EQ(day_month_label(*parse_iso_date_days("2025-01-05"), false), "Jan 5");
  EXPECT_EQ(day_month_label(*parse_iso_date_days("2025-12-31"), true), "31 ديسمبر");
  EXPECT_EQ(day_month_label(-1, false), "Dec 31");
  EXPECT_EQ(weekday_label(0, false), "Thu");
  EXPECT_EQ(weekday_label(-4, true), "الأحد");

  const std::tuple<int64_t, std::string_view, std::string_view> ages[] = {
      {-30, "just now", "الآن"},      {59, "just now", "الآن"},
      {60, "1 min ago", "قبل 1 د"},   {3'599, "59 min ago", "قبل 59 د"},
      {3'600, "1 h ago", "قبل 1 س"},  {86'399, "23 h ago", "قبل 23 س"},
      {86'400, "1 d ago", "قبل 1 يوم"},
  };
  for (const auto& [s, en, ar] : ages) {
    EXPECT_EQ(ago_label(false, s), en);
    EXPECT_EQ(ago_label(true, s), ar);
  }
  EXPECT_FALSE(higher_is_better("Initial Jobless Claims"));
  EXPECT_FALSE(higher_is_better("Unemployment Rate"));
  EXPECT_FALSE(higher_is_better("CHALLENGER JOB CUTS"));
  EXPECT_TRUE(higher_is_better("Nonfarm Payrolls"));
}

TEST(NewsAnswerText, ControlsRemovedNothingCut) {
  EXPECT_EQ(clean_answer_text("a\u202Eb\u2066c\u2069d\x01\te\nf\x7F"), "abc" "d\te\nf\x7F");
  EXPECT_EQ(clean_answer_text("{} \xFF\u0627"), "{} \xFF\u0627");
  EXPECT_EQ(json_field_trimmed(doc(R"({"k":" \u202a x \u0007 "})"), "k"), "x");
  EXPECT_EQ(json_field_trimmed(doc(R"({"k":1.5})"), "k"), "1.5");
  EXPECT_EQ(lower_text("JOB CUTS \u00C9T\u00C9 \u0130"), "job cuts \u00e9t\u00e9 i\u0307");
}

TEST(NewsItems, Decoder) {
  const auto item = [](std::string_view text) { return decode_news_item(doc(text)); };
  EXPECT_FALSE(item(R"({"headline":"A"})")) << "no time";
  EXPECT_FALSE(item(R"({"headline":"  ","ts":"2024-03-10"})")) << "blank headline";
  EXPECT_FALSE(item(R"([1])"));
  const std::optional<NewsItem> full = item(
      R"({"headline":" Fed \u202eholds ","ts":"2024-03-10T14:30:00Z","impact":"High",
          "topic":" FX ","currencies":["USD",3," eur"],"summary":" s ","status":"Source"})");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->headline, "Fed holds");
  EXPECT_EQ(full->impact, "normal");
  EXPECT_EQ(full->topic, "FX");
  EXPECT_EQ(full->currencies, (std::vector<std::string>{"USD", " eur"}));
  EXPECT_EQ(full->summary, "s");
  EXPECT_FALSE(full->is_source);
  const std::pair<std::string_view, std::string_view> impacts[] = {
      {R"("high")", "high"},     {R"("medium")", "medium"}, {R"("data-release")", "data-release"},
      {R"("low")", "normal"},    {R"(" high")", "normal"},  {"null", "normal"}};
  for (const auto& [json, want] : impacts)
    EXPECT_EQ(item(R"({"headline":"h","ts":"2024-03-10","impact":)" + std::string(json) + "}")->impact,
              want);
  EXPECT_TRUE(item(R"({"headline":"h","ts":"2024-03-10","status":"source","currencies":"USD"})")->is_source);
}

TEST(NewsItems, FeedOrderFilterAndTopics) {
  const NewsFeed feed = read_news_feed(doc(R"({"as_of":"2024-03-10T15:00:00Z","items":[
      {"headline":"old","ts":"2024-03-09T10:00:00Z","impact":"high","topic":"Equities"},
      {"headline":"first","ts":"2024-03-10T10:00:00Z","topic":"FX","currencies":["USD","EUR"]},
      {"headline":"second","ts":"2024-03-10T10:00:00Z","impact":"medium","topic":"FX"},
      {"headline":"bad","ts":"soon"}]})"));
  EXPECT_EQ(feed.as_of, 1'710'082'800);
  ASSERT_EQ(feed.items.size(), 3u);
  EXPECT_EQ(feed.items[0].headline, "first") << "same second keeps the answer's order";
  EXPECT_EQ(feed.items[1].headline, "second");
  EXPECT_EQ(feed.items[2].headline, "old");
  EXPECT_TRUE(read_news_feed(doc("[1]")).items.empty());
  EXPECT_TRUE(read_news_feed(doc(R"({"items":{}})")).items.empty());

  const auto names = [&](std::string_view impact, std::vector<std::string> topics,
                         std::string_view needle, bool arabic) {
    std::string out;
    for (const NewsItem* i : news_feed_filter(feed.items, impact, topics, needle, arabic))
      out += i->headline + ";";
    return out;
  };
  EXPECT_EQ(names("all", {}, "", false), "first;second;old;");
  EXPECT_EQ(names("high", {}, "", false), "old;");
  EXPECT_EQ(names("High", {}, "", false), "");
  EXPECT_EQ(names("normal", {}, "", false), "first;");
  EXPECT_EQ(names("all", {"Equities", "Crypto"}, "", false), "old;");
  EXPECT_EQ(names("all", {}, "eur", false), "first;");
  EXPECT_EQ(names("all", {}, "الأسهم", true), "old;");
  EXPECT_EQ(names("all", {}, "الأسهم", false), "");

  EXPECT_EQ(topic_counts(feed.items),
            (std::vector<std::pair<std::string, size_t>>{{"FX", 2}, {"Equities", 1}}));
  EXPECT_EQ(topic_label("Central Banks", true), "البنوك المركزية");
  EXPECT_EQ(topic_label("fx", true), "fx");
  EXPECT_EQ(topic_label("FX", false), "FX");

  EXPECT_EQ(split_list("|FX||Crypto|", '|'), (std::vector<std::string>{"FX", "Crypto"}));
  EXPECT_EQ(toggle_list_value("|FX||Crypto|FX", "FX", '|'), "Crypto");
  EXPECT_EQ(toggle_list_value("FX", "Energy", '|'), "FX|Energy");
  EXPECT_EQ(toggle_list_value("", "a", ','), "a");
}

TEST(CalendarEvents, DecoderAndOrder) {
  const std::vector<CalendarEvent> events = read_calendar_events(doc(R"({"events":[
      {"title":"  ","dateTimeUTC":"2025-03-07T13:30:00Z"},
      {"title":"CPI","impact":"High","currency":" usd ","rawTime":"","time":"9:30",
       "dateTimeUTC":"2025-03-07T13:30:00Z","ebaseId":4211,"actual":3.2,"actualNumeric":"3.2"},
      {"title":"Holiday","impact":"holiday","rawTime":"08:30","eventId":"h1","ebaseId":4211.0},
      {"title":"NFP","impact":"medium","rawTime":"All Day","time":"08:30","ebaseId":"7",
       "forecastNumeric":3.2,"dateTimeUTC":"2025-03-07T12:00:00Z"}]})"));
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].title, "Holiday") << "untimed first";
  EXPECT_TRUE(events[0].all_day);
  EXPECT_EQ(events[0].event_id, "h1");
  EXPECT_FALSE(events[0].ebase_id);
  EXPECT_EQ(events[1].title, "NFP");
  EXPECT_TRUE(events[1].all_day);
  EXPECT_EQ(events[1].event_id, "ev-3");
  EXPECT_FALSE(events[1].ebase_id);
  EXPECT_EQ(events[1].forecast_value, 3.2);
  const CalendarEvent& cpi = events[2];
  EXPECT_EQ(cpi.event_id, "ev-1") << "the skipped element's position still counts";
  EXPECT_EQ(cpi.impact, "unknown");
  EXPECT_EQ(cpi.currency, "USD");
  EXPECT_FALSE(cpi.all_day);
  EXPECT_EQ(cpi.ebase_id, 4211);
  EXPECT_EQ(cpi.actual, "3.2");
  EXPECT_FALSE(cpi.actual_value);
  EXPECT_EQ(cpi.released_at, 1'741'354'200);
  EXPECT_TRUE(read_calendar_events(doc(R"({"events":{}})")).empty());
  EXPECT_TRUE(read_calendar_events(doc("[]")).empty());
}

TEST(Earnings, RowsAndClosedDates) {
  const EarningsCalendar cal = read_earnings_calendar(doc(R"({"closedDates":["2025-12-25",3,null],
      "earnings":[{"t":" ","iso":"2025-01-30"},{"t":"AAPL","iso":"2025-1-30"},
        {"t":"AAPL","iso":"2025-01-30 x","s":"\u2014","time":"bmo","mcap":"3.4T","epsEst":2.1,
         "epsAct":"2.4","nEst":30},
        {"t":"MSFT","iso":"2025/01/29","n":"Microsoft","time":"BMO","mcap":"12"}]})"));
  EXPECT_EQ(cal.closed_dates, std::vector<std::string>{"2025-12-25"});
  ASSERT_EQ(cal.earnings.size(), 2u);
  const EarningsRow& a = cal.earnings[0];
  EXPECT_EQ(a.name, "AAPL");
  EXPECT_EQ(a.sector, "");
  EXPECT_EQ(a.date, "2025-01-30 x");
  EXPECT_TRUE(a.before_open);
  EXPECT_EQ(a.mcap, 3.4e12);
  EXPECT_EQ(a.eps_est, 2.1);
  EXPECT_FALSE(a.eps_act) << "a number as text is no number here";
  EXPECT_EQ(a.n_est, 30.0);
  EXPECT_EQ(cal.earnings[1].name, "Microsoft");
  EXPECT_FALSE(cal.earnings[1].before_open);
  const std::pair<std::string_view, std::optional<double>> caps[] = {
      {"2.5B", 2.5e9}, {"750 m", 7.5e8}, {"12", 12.0}, {"", std::nullopt}, {"B", std::nullopt},
      {"1.5X", std::nullopt}, {"inf", std::nullopt}, {"10k", 1e4}};
  for (const auto& [text, want] : caps) EXPECT_EQ(mcap_dollars(text), want) << text;
  EXPECT_TRUE(read_earnings_calendar(doc("[1]")).earnings.empty());
}

TEST(Climate, Reader) {
  const ClimateModel m = read_climate(doc(R"({
      "regime":{"label":"Calm","reasons":["a {} b",3,"c"]},
      "tape":{"SPX":{"level":5050,"change_pct":9,"prev_close":5000,"prev_close_date":"2026-03-13"},
              "NDX":{"level":"5012.3","change_pct":"+0.42"},
              "RUT":{"level":"x","change_pct":1},
              "DJI":{"level":1},
              "aaa":{"level":1,"change_pct":-1.1,"prev_close":0},
              "VIX":{"level":22,"change_pct":0,"prev_close":20}},
      "vol_indices":{"VIX":{"close":22,"change_1d_pct":-3},"ZZZ":{"close":1},
                     "VIX1D":{"close":"12.5"},"SKEW":{"change_1d_pct":1},
                     "term":{"shape":"contango"}}})"));
  EXPECT_EQ(m.label, "Calm");
  EXPECT_EQ(m.reasons, (std::vector<std::string>{"a {} b", "c"}));
  EXPECT_EQ(m.shape, "contango");
  std::vector<std::string> names;
  for (const IndexTapeEntry& e : m.tape) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"NDX", "SPX", "VIX", "aaa"}));
  EXPECT_EQ(m.tape[0].level, 5012.3);
  EXPECT_EQ(m.tape[0].change_pct, 0.42);
  EXPECT_DOUBLE_EQ(m.tape[1].change_pct, 1.0) << "worked out from the previous close";
  EXPECT_EQ(m.tape[3].change_pct, -1.1) << "a previous close of 0 is no close";
  EXPECT_FALSE(m.tape[3].prev_close);
  ASSERT_EQ(m.vol_indices.size(), 2u);
  EXPECT_EQ(m.vol_indices[0], (VolIndexRow{"VIX1D", 12.5, 0, 0}));
  EXPECT_EQ(m.vol_indices[1].name, "VIX");
  EXPECT_NEAR(m.vol_indices[1].change_1d_pct, 10.0, 1e-9);

  for (std::string_view empty : {"[1]", R"("calm")", "null", R"({"tape":[],"vol_indices":3})"}) {
    const ClimateModel e = read_climate(doc(empty));
    EXPECT_TRUE(e.label.empty() && e.tape.empty() && e.vol_indices.empty() && e.reasons.empty());
  }
}

}  // namespace
}  // namespace kova::news
