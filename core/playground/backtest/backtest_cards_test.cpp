// The back-test block agents read, and the helpers of the cards.
#include <gtest/gtest.h>

#include "core/json/json.h"
#include "core/playground/backtest/backtest_cards.h"
#include "core/playground/expr/numeric.h"
#include "testing/playground/evaluation_fixture.h"

namespace kova::playground {
namespace {

using kova::testing::numbers_table;

std::string block_text(const ToolTableMap& tables, const ParamValues& values = {}) {
  return json::write(build_backtest_block("bt", tables, values));
}

TEST(BacktestBlock, OnlyWhatTheStepLeft) {
  EXPECT_EQ(block_text({}, {{"bt_honesty", std::string("h")}, {"bt_engine", 3.0}}),
            R"({"backtest":"bt","honesty":"h"})");
  const ToolTableMap stats{{"bt_stats", numbers_table({{"total_return", {0.123456}}, {"sharpe", {kNaN}}})}};
  EXPECT_EQ(block_text(stats), R"({"backtest":"bt","stats":{"sharpe":null,"total_return":0.1235}})");
}

TEST(BacktestBlock, SweepBestWorstAndRunSamples) {
  ToolTable runs = numbers_table({{"ret", {0.1, 0.2, 0.3, 0.4, 0.5}}});
  ASSERT_TRUE(table_set_column(runs, "why", std::vector<std::string>{"a", "b", "c", "d", "e"}));
  ToolTableMap tables{{"bt_sweep", numbers_table({{"x", {1, 2, 3, 4}}, {"y", {0, 0, 0, 0}}, {"value", {5, 1, 5, 1}}})},
                      {"bt_runs", runs}};
  const auto block = build_backtest_block("bt", tables, {}).as_object();
  const auto& sweep = block.at("sweep").as_object();
  EXPECT_EQ(sweep.at("cells").as_uint64(), 4u);
  EXPECT_EQ(sweep.at("best").at("x").as_double(), 3);   // a tie goes to the later row
  EXPECT_EQ(sweep.at("worst").at("x").as_double(), 2);  // and to the first for the worst
  const auto samples = [&](size_t n) {
    ToolTable r = numbers_table({{"ret", std::vector<double>(n, 1.0)}});
    EXPECT_TRUE(table_set_column(r, "why", std::vector<double>(n, 2.0)));
    return build_backtest_block("bt", {{"bt_runs", r}}, {}).at("runs").at("samples").as_array();
  };
  EXPECT_EQ(block.at("runs").at("samples").as_array().size(), 3u);
  EXPECT_EQ(block.at("runs").at("samples").as_array()[1].at("why").as_string(), "c");
  EXPECT_EQ(samples(2).size(), 2u);
  EXPECT_EQ(samples(1).size(), 1u);
  EXPECT_EQ(samples(0).size(), 0u);
  EXPECT_TRUE(samples(2)[0].at("why").is_null());  // a numbers "why"

  const ToolTableMap empty_sweep{
      {"bt_sweep", numbers_table({{"x", {1}}, {"y", {1}}, {"value", {kNaN}}})}};
  EXPECT_EQ(block_text(empty_sweep), R"({"backtest":"bt","sweep":{"best":null,"cells":1,"worst":null}})");
}

TEST(BacktestCards, CompareTextsAndEquityPoints) {
  EXPECT_EQ(param_text_for_compare(ParamKind::range, "20:80"), "20-80");
  EXPECT_EQ(param_text_for_compare(ParamKind::time_range, "570:960"), "09:30-16:00");
  EXPECT_EQ(param_text_for_compare(ParamKind::time_range, "570"), "570");
  EXPECT_EQ(param_text_for_compare(ParamKind::time_range, "a:960"), "a:960");
  EXPECT_EQ(param_text_for_compare(ParamKind::slider, "1:2"), "1:2");

  std::vector<double> t(10'000), e(10'000);
  for (size_t i = 0; i < t.size(); ++i) {
    t[i] = static_cast<double>(i);
    e[i] = std::sin(static_cast<double>(i));
  }
  e.back() = kNaN;  // the last finite pair is the one before
  const auto points = backtest_equity_points({{"bt_equity", numbers_table({{"t", t}, {"equity", e}})}}, "bt");
  EXPECT_LE(points.size(), 801u);
  EXPECT_EQ(points.back().first, 9'998);
  EXPECT_TRUE(backtest_equity_points({}, "bt").empty());
  EXPECT_TRUE(std::isnan(backtest_stat_value({}, "bt", "sharpe")));
}

TEST(BacktestCards, ThinPointsKeepsBucketExtremes) {
  std::vector<std::pair<double, double>> few{{0, 1}, {1, 2}};
  EXPECT_EQ(thin_points(few, 4), few);
  // Six points in buckets of three (limit 4: two buckets): lowest and highest of each.
  const std::vector<std::pair<double, double>> six{{0, 5}, {1, 1}, {2, 9}, {3, 2}, {4, 2}, {5, 7}};
  EXPECT_EQ(thin_points(six, 4), (std::vector<std::pair<double, double>>{{1, 1}, {2, 9}, {3, 2}, {5, 7}}));
}

TEST(BacktestCards, MaxDrawdownTonesTheLargerValue) {
  const ToolSpec spec = kova::testing::read_spec(R"j({"v": 1, "title": "T",
      "data": {"b": {"source": "backtest", "dataset": "bars", "symbol": "SPY", "from": "2024-01-02"}},
      "compute": [{"op": "backtest", "as": "bt", "bars": "b"}],
      "components": [{"id": "r", "type": "text", "text": "x"}]})j");
  const auto* step = std::get<BacktestStep>(spec.compute[0]).spec.get();
  CompareRun a{{}, {{"bt_stats", numbers_table({{"max_drawdown", {-0.12}}})}}, {}};
  const ToolTableMap b{{"bt_stats", numbers_table({{"max_drawdown", {-0.08}}})}};
  EvaluatedTool tool;
  add_backtest_cards(*step, spec, b, {}, &a, {}, false, tool);
  ASSERT_EQ(tool.components.size(), 3u);
  const auto& row = std::get<DrawnTable>(tool.components[0].drawn).rows.at(2);
  EXPECT_EQ(row[0].text, "Max drawdown");
  EXPECT_EQ(row[1].text, "-12.0%");
  EXPECT_EQ(row[2].text, "-8.0%");
  EXPECT_EQ(row[1].colour, SpecColour(ColourRole::text));
  EXPECT_EQ(row[2].colour, SpecColour(ColourRole::up));
  EXPECT_EQ(tool.components[1].id, "_compare_bt_equity");
  EXPECT_EQ(std::get<DrawnChart>(tool.components[1].drawn).series.at(0).label, "A pinned");
}

}  // namespace
}  // namespace kova::playground
