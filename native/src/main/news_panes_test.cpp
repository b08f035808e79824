// The Market Climate and News Feed panes of the default desk end to end: the
// real boot, read planner, platform client over TLS and message handler,
// against the fake data API, with a manual clock.
#include <gtest/gtest.h>

#include "core/news/climate_answer.h"
#include "core/news/news_records.h"
#include "native/src/main/desk_reads_fixture.h"

namespace kova {
namespace {

using testing::Reply;

using NewsPanesTest = DeskReadsFixture;

TEST_F(NewsPanesTest, ClimateLoadsWarmsUpSurvivesADroppedRefreshAndRefreshesAt60s) {
  fakes().data_api().route("GET", "/api/edge/climate", Reply::json(202, R"({"status":"warming"})"));
  fakes().data_api().route("GET", "/api/news/feed", Reply::json(200, R"({"items":[]})"));
  std::vector<std::string> read = plan_and_answer();
  ASSERT_NE(std::find(read.begin(), read.end(), "/api/edge/climate"), read.end());
  const ReadEntry* e = entry("market-climate", "/api/edge/climate");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->error.value_or(Error{}).text, "Warming up, one moment.");

  fakes().data_api().route("GET", "/api/edge/climate",
                           Reply::json(200, R"({"regime":{"label":"calm"},"vol_indices":{"VIX":{"close":14}}})"));
  clock_.advance_ms(61'000);
  plan_and_answer();
  e = entry("market-climate", "/api/edge/climate");
  ASSERT_TRUE(e && e->model);
  EXPECT_EQ(e->model->get<news::ClimateModel>()->label, "calm");

  clock_.advance_ms(30'000);
  read = plan_and_answer();
  EXPECT_EQ(std::count(read.begin(), read.end(), "/api/edge/climate"), 0) << "not due before 60 s";

  // A dropped connection on the next refresh keeps the held model.
  fakes().data_api().route("GET", "/api/edge/climate", Reply::close_connection());
  clock_.advance_ms(31'000);
  read = plan_and_answer();
  EXPECT_EQ(std::count(read.begin(), read.end(), "/api/edge/climate"), 1);
  e = entry("market-climate", "/api/edge/climate");
  ASSERT_TRUE(e && e->model);
  EXPECT_EQ(e->error.value_or(Error{}).text, "No connection to the platform.");
}

TEST_F(NewsPanesTest, NewsFeedPathsFollowParametersAndLanguage) {
  fakes().data_api().route("GET", "/api/edge/climate", Reply::json(200, "{}"));
  fakes().data_api().route(
      "GET", "/api/news/feed",
      Reply::json(200, R"({"items":[{"headline":"h","ts":"2024-03-10T10:00:00Z","impact":"high"}]})"));
  std::vector<std::string> read = plan_and_answer();
  ASSERT_NE(std::find(read.begin(), read.end(), "/api/news/feed?lang=en&limit=60"), read.end());
  const ReadEntry* e = entry("news-feed", "/api/news/feed?lang=en&limit=60");
  ASSERT_TRUE(e && e->model);
  EXPECT_EQ(e->model->get<news::NewsFeed>()->items.size(), 1u);
  EXPECT_EQ(fakes().data_api().last_request().header("Authorization"), "Bearer acc.ess.tok");

  pane_of("news-feed").params["limit"] = "300";
  pane_of("news-feed").params["impact"] = "medium";
  read = plan_and_answer();
  EXPECT_NE(std::find(read.begin(), read.end(), "/api/news/feed?lang=en&limit=300&impact=medium"), read.end());
  clock_.advance_ms(31'000);
  read = plan_and_answer();
  EXPECT_EQ(std::count(read.begin(), read.end(), "/api/news/feed?lang=en&limit=300&impact=medium"), 0)
      << "300 headlines refresh every 60 s";
}

TEST_F(NewsPanesTest, ControlsReplanThroughTheHandlerAndArabicReadsLangAr) {
  fakes().data_api().route("GET", "/api/edge/climate", Reply::json(200, "{}"));
  fakes().data_api().route("GET", "/api/news/feed", Reply::json(200, R"({"items":[]})"));
  plan_and_answer();
  // The pane's own set-parameter message, as a press of the "150" choice sends it.
  WindowId window = 0;
  PaneId pane = 0;
  for (auto& [wid, w] : app().windows)
    for (auto& [pid, p] : w.panes)
      if (p.tool && p.tool->id() == "news-feed") window = wid, pane = pid;
  ASSERT_NE(pane, 0u);
  (void)app_update(app(), boot_->services, msg::Pane{window, pane, PaneMsg{PaneMsg::SetParam{"limit", "150"}}});
  std::vector<std::string> read = plan_and_answer();
  EXPECT_NE(std::find(read.begin(), read.end(), "/api/news/feed?lang=en&limit=150"), read.end());
  app().saved.lang = Lang::ar;
  read = plan_and_answer();
  EXPECT_NE(std::find(read.begin(), read.end(), "/api/news/feed?lang=ar&limit=150"), read.end());
}

}  // namespace
}  // namespace kova
