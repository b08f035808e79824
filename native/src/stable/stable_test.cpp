#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/json/json.h"
#include "core/time/date_text.h"
#include "native/src/planner/test_tool.h"
#include "native/src/client/client_fixture.h"
#include "native/src/stable/stable_chain.h"
#include "native/src/stable/stable_panel.h"

namespace kova {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(StableChoice, UnderlyingsAndRequestPath) {
  EXPECT_EQ(parse_underlyings("spx, qqq;SPX  iwm"),
            (std::vector<std::string>{"SPX", "QQQ", "IWM"}));
  EXPECT_EQ(parse_underlyings("A B C D E F G H I"),
            (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "G", "H"}));
  EXPECT_EQ(parse_underlyings("TOOLONGSYMBOL1 ^VIX BRK.B a-b"),
            (std::vector<std::string>{"^VIX", "BRK.B"}));
  EXPECT_TRUE(parse_underlyings(" , ;").empty());
  EXPECT_EQ(encode_query_value("SPX,^VIX"), "SPX%2C%5EVIX");
  EXPECT_EQ(underlyings_field_text("spx; qqq!" + std::string(100, 'a')).size(), 80u);
  EXPECT_EQ(underlyings_field_text("spx; qqq,brk.b"), "SPX QQQ,BRK.B");

  Choice c;  // the defaults
  EXPECT_EQ(
      stable_request_for(c)->path,
      "/api/accumulated-data?source=stable&underlyings=SPX&strike_range=20&expiry_range=weekly");
  c.underlyings = "spx, qqq";
  c.strikes = "all";
  c.expiry = "0dte,1dte";
  EXPECT_EQ(stable_request_for(c)->path,
            "/api/"
            "accumulated-data?source=stable&underlyings=SPX%2CQQQ&strike_range=all&expiry_range="
            "0dte%2C1dte");
  c.strikes = "15";
  c.expiry = "nearest";
  EXPECT_EQ(
      stable_request_for(c)->path,
      "/api/"
      "accumulated-data?source=stable&underlyings=SPX%2CQQQ&strike_range=20&expiry_range=weekly");
  c.underlyings = "  ";
  EXPECT_FALSE(stable_request_for(c));
}

TEST(StableChoice, AxisParametersPerTool) {
  Choice all{"SPX", "all", "all", 0};
  EXPECT_EQ(chain_choice_options("flow-matrix", all), (Pairs{{"dte", "all"}, {"strikes", "all"}}));
  EXPECT_EQ(chain_choice_options("flow-heatmap", all),
            (Pairs{{"range", "3-months"}, {"depth", "100"}}));
  EXPECT_EQ(chain_choice_options("option-surface", all),
            (Pairs{{"range", "3-months"}, {"strikes", "150"}}));
  EXPECT_EQ(chain_choice_options("detailed-options", all),
            (Pairs{{"range", "monthly"}, {"strikes", "60"}}));
  Choice near{"SPX", "nearest", "40", 0};
  EXPECT_EQ(chain_choice_options("flow-matrix", near),
            (Pairs{{"dte", "weekly"}, {"strikes", "40"}}));
  EXPECT_EQ(chain_choice_options("flow-heatmap", near),
            (Pairs{{"range", "weekly"}, {"depth", "50"}}));
  Choice zero{"SPX", "0dte", "10", 0};
  EXPECT_EQ(chain_choice_options("vertical-spotgamma-oi", zero),
            (Pairs{{"range", "0dte"}, {"strikes", "20"}}));
  EXPECT_EQ(chain_choice_options("flow-heatmap", zero),
            (Pairs{{"range", "weekly"}, {"depth", "10"}}));
  EXPECT_TRUE(chain_choice_options("gamma-levels", all).empty());
}

TEST(StableFetch, AnswerRowsToSummaryAndOpenInterest) {
  EXPECT_EQ(contract_symbol("SPXW", *parse_date_epoch_day("2025-12-19"), false, 6'000'000),
            "SPXW251219C06000000");
  auto answer = json::parse_strict(R"({"partial":true,"data":[
    {"Underlying":"spxw","Option Type":"put","Strike":"6,000","Expiry Date":"2025-12-19T00:00:00","Open Interest":12.5},
    {"Underlying":"SPX","Option Type":"Call","Strike":6000,"Expiry Date":"2025-12-19","OI":0},
    {"Underlying":"SPX","Option Type":"C","Strike":5000,"Expiry Date":"2025-12-19","open_interest":5000000000},
    {"Underlying":"SPX","Option Type":"C","Strike":0,"Expiry Date":"2025-12-19","OI":5},
    {"Underlying":"QQQ","Option Type":"C","strike":"500","Expiry Date":"bad","OI":5},
    {"Underlying":"NDX","Option Type":"P","Strike Price":20000,"Expiry Date":"2026-01-16","OpenInterest":"7"},
    "not a row"]})");
  ASSERT_TRUE(answer);
  std::vector<std::pair<std::string, size_t>> ingested;
  set_chain_ingest([&](const std::string& t, const boost::json::value& doc) {
    ingested.emplace_back(t, doc.at("data").as_array().size());
    EXPECT_TRUE(doc.at("partial").as_bool());
  });
  StableFetched f = parse_stable_answer(*answer, {"SPX", "QQQ"}, 42);
  set_chain_ingest({});
  EXPECT_EQ(f.summary.rows, 5u);
  EXPECT_EQ(f.summary.per_underlying,
            (std::vector<std::pair<std::string, uint64_t>>{{"SPX", 3}, {"QQQ", 1}}));
  EXPECT_TRUE(f.summary.partial);
  EXPECT_EQ(f.summary.fetched_at_ms, 42);
  EXPECT_EQ(f.open_interest.size(), 3u);
  EXPECT_EQ(f.summary.contracts, 3u);
  EXPECT_EQ(f.open_interest.at("SPXW251219P06000000"), 13u);
  EXPECT_EQ(f.open_interest.at("SPXW251219C05000000"), 4294967295u);
  EXPECT_EQ(f.open_interest.at("NDXP260116P20000000"), 7u);
  EXPECT_EQ(ingested,
            (std::vector<std::pair<std::string, size_t>>{{"SPX", 4}, {"QQQ", 1}, {"NDX", 1}}));

  // Rows without an underlying belong to a single requested symbol only.
  auto bare = json::parse_strict(
      R"({"partial":"true","data":[{"Strike":1,"Expiry Date":"2026-01-16","OI":1}]})");
  ingested.clear();
  set_chain_ingest(
      [&](const std::string& t, const boost::json::value&) { ingested.emplace_back(t, 0); });
  EXPECT_FALSE(parse_stable_answer(*bare, {"QQQ"}, 0).summary.partial);
  EXPECT_EQ(ingested.size(), 1u);
  parse_stable_answer(*bare, {"QQQ", "SPY"}, 0);
  EXPECT_EQ(ingested.size(), 1u);
  set_chain_ingest({});
  EXPECT_EQ(parse_stable_answer(boost::json::object{}, {"SPX"}, 0).summary.rows, 0u);
}

TEST(StableFetch, FirstNumericKeyReadsNumbersAndNumericTexts) {
  const std::vector<std::pair<std::string, std::optional<double>>> cases = {
      {R"({"Strike":" 6,000 ","strike":1})", 6000.0},
      {R"({"Strike":true,"strike":"7"})", 7.0},
      {R"({"Strike":"n/a","strike":-2.5})", -2.5},
      {R"({"Strike":"nan","strike":5})", 5.0},
      {R"({"Strike":"inf","strike":"-Infinity","Strike Price":9})", 9.0},
      {R"({"Strike":"x"})", std::nullopt},
      {R"([1,2])", std::nullopt},
  };
  for (const auto& [row, want] : cases) {
    SCOPED_TRACE(row);
    EXPECT_EQ(stable_json_first_key(*json::parse_strict(row), {"Strike", "strike", "Strike Price"}),
              want);
  }
}

class StablePanelTest : public client::ClientFixture {
 protected:
  void SetUp() override {
    ClientFixture::SetUp();
    reset_stable_panel();
    stable_oi_replace({});
    app_.access_token = "acc.ess.tok";
  }
  void TearDown() override {
    reset_stable_panel();
    stable_oi_replace({});
    ClientFixture::TearDown();
  }
  void finish(Task t) {
    for (auto& item : t.items) {
      if (auto* job = std::get_if<task::Job>(&item)) {
        Message m = job->run();
        handle_stable_message(app_, std::get<msg::StableChain>(m));
      }
    }
  }
  App app_;
};

const ToolRef kHeatmapRef = *tool_by_id("flow-heatmap");  // the registered tool follows the chain
const TestTool kGamma{"gamma-levels", "gamma", "Gamma Levels", true};

TEST_F(StablePanelTest, FetchWritesPanesAndInstallsTheMap) {
  auto& win = app_.windows[1];
  win.panes[1] = PaneState{.symbol = "NVDA", .tool = kHeatmapRef};
  win.panes[2] = PaneState{.symbol = "QQQ", .tool = kHeatmapRef};
  win.panes[3] = PaneState{
      .symbol = "NVDA", .tool = kHeatmapRef, .params = {{"_own", "1"}, {"depth", "5"}}};
  win.panes[4] = PaneState{.symbol = "NVDA", .tool = ToolRef{&kGamma}};
  handle_stable_message(app_, msg::StableChain{"underlyings", "spx, qqq"});
  handle_stable_message(app_, msg::StableChain{"strikes", "all"});
  fakes().data_api().route(
      "GET", "/api/accumulated-data",
      kova::testing::Reply::json(200, R"({"data":[{"Underlying":"SPX","Option Type":"C",
                             "Strike":6000,"Expiry Date":"2025-12-19","OI":9}]})"));
  Task t = handle_stable_message(app_, msg::StableChain{"fetch", ""});
  EXPECT_TRUE(app_.stable_fetching);
  EXPECT_EQ(win.panes[1].symbol, "SPX");
  EXPECT_EQ(win.panes[1].params.at("depth"), "100");
  EXPECT_EQ(win.panes[2].symbol, "QQQ");
  EXPECT_EQ(win.panes[3].symbol, "NVDA");
  EXPECT_EQ(win.panes[3].params.at("depth"), "5");
  EXPECT_EQ(win.panes[4].symbol, "NVDA");
  EXPECT_FALSE(chain_setup_request(app_));  // one fetch at a time
  finish(std::move(t));
  EXPECT_EQ(
      fakes().data_api().last_request().target,
      "/api/"
      "accumulated-data?source=stable&underlyings=SPX%2CQQQ&strike_range=all&expiry_range=weekly");
  EXPECT_FALSE(app_.stable_fetching);
  ASSERT_TRUE(stable_last());
  EXPECT_EQ(stable_last()->contracts, 1u);
  EXPECT_EQ(stable_oi_get("SPXW251219C06000000"), 9u);
}

TEST_F(StablePanelTest, FailuresKeepTheLastMap) {
  stable_oi_replace({{"X", 1}});
  fakes().data_api().route("GET", "/api/accumulated-data", kova::testing::Reply::json(401, "{}"));
  finish(*chain_setup_request(app_));
  EXPECT_EQ(app_.stable_status, "Renewing the session…");
  fakes().data_api().route("GET", "/api/accumulated-data", kova::testing::Reply::json(429, "{}"));
  finish(*chain_setup_request(app_));
  EXPECT_EQ(app_.stable_status, "Too many requests, retrying shortly.");
  EXPECT_EQ(stable_oi_size(), 1u);
  EXPECT_FALSE(stable_last());

  app_.saved.chain.underlyings = "";
  EXPECT_FALSE(chain_setup_request(app_));
  EXPECT_EQ(app_.stable_status, "Type an underlying first.");
  app_.saved.chain.underlyings = "SPX";
  app_.access_token.clear();
  EXPECT_FALSE(chain_setup_request(app_));
}

TEST_F(StablePanelTest, AutomaticRefreshOnlyAfterAFirstSuccess) {
  handle_stable_message(app_, msg::StableChain{"every", "300"});
  EXPECT_EQ(app_.saved.chain.every, 300u);
  EXPECT_FALSE(stable_auto_refresh(app_, 1'000'000));
  fakes().data_api().route("GET", "/api/accumulated-data", kova::testing::Reply::json(200, "{}"));
  finish(*chain_setup_request(app_));
  ASSERT_TRUE(stable_last());
  const int64_t at = stable_last()->fetched_at_ms / 1000;
  EXPECT_FALSE(stable_auto_refresh(app_, at + 299));
  EXPECT_TRUE(stable_auto_refresh(app_, at + 301));
}

}  // namespace
}  // namespace kova
