// A whole refresh of a tool from a JSON spec: waits, source states, lineage,
// the A/B comparison, languages, budgets and the chart builder's inputs.
#include <gtest/gtest.h>

#include <future>

#include "core/playground/eval/source_reads.h"
#include "core/playground/eval/tool_evaluator.h"
#include "testing/fake_clock.h"
#include "testing/playground/evaluation_fixture.h"

namespace kova::playground {
namespace {

using kova::testing::drawn_as;
using kova::testing::numbers_table;
using kova::testing::read_spec;

using Evaluation = kova::testing::EvaluationFixture;

const char* kTwoSlowSources = R"j({"v": 1, "title": "T",
    "data": {"a": {"source": "bars", "symbol": "SPX"}, "b": {"source": "quote", "symbol": "QQQ"}},
    "components": [{"id": "t", "type": "table", "table": "a"}, {"id": "u", "type": "table", "table": "b"}]})j";

TEST(EvaluationWaits, EightSecondWaitGetsTwoFiveSecondSources) {
  kova::testing::FakeClock clock;
  kova::testing::ScriptedFetch fetch(clock);
  fetch.script_table("bars|symbol=SPX", numbers_table({{"close", {1, 2}}}), 5'000);
  fetch.script_table("quote|symbol=QQQ", numbers_table({{"price", {3}}}), 5'000);
  auto cache = std::make_shared<SourceCache>(fetch.fetcher(), clock);
  ToolEvaluator evaluator(cache, nullptr, nullptr, clock);
  auto reader = std::make_shared<kova::testing::ScriptedSourceReader>();
  const ToolSpec spec = read_spec(kTwoSlowSources);
  const int64_t start = clock.monotonic_ms();
  auto result = std::async(std::launch::async, [&] { return evaluator.evaluate_tool_spec(spec, reader, {}, 8, false); });
  // Time moves only once both reads sleep beside the evaluator's poll, so a
  // slow thread start on a busy machine cannot make the reads look serial.
  while (clock.sleeping() < 3 && result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
  }
  while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
    if (clock.sleeping() > 0) clock.advance_to_next_wake();
  const EvaluatedTool tool = result.get();
  EXPECT_LT(clock.monotonic_ms() - start, 6'000);  // side by side, not one after the other
  ASSERT_EQ(tool.sources.size(), 2u);
  EXPECT_EQ(tool.sources[0].state, "ready");
  EXPECT_EQ(tool.sources[1].state, "ready");
  EXPECT_EQ(tool.sources[0].rows, 2u);
  EXPECT_EQ(tool.sources[0].origin, "platform");
  EXPECT_TRUE(std::holds_alternative<DrawnTable>(tool.components[1].drawn));
  clock.release_all();
}

TEST(EvaluationWaits, WaitZeroShowsLoadingThenTheTables) {
  kova::testing::FakeClock clock;
  kova::testing::ScriptedFetch fetch(clock);
  fetch.script_table("bars|symbol=SPX", numbers_table({{"close", {1}}}), 5'000);
  fetch.script_table("quote|symbol=QQQ", numbers_table({{"price", {3}}}), 5'000);
  auto cache = std::make_shared<SourceCache>(fetch.fetcher(), clock);
  ToolEvaluator evaluator(cache, nullptr, nullptr, clock);
  auto reader = std::make_shared<kova::testing::ScriptedSourceReader>();
  const ToolSpec spec = read_spec(kTwoSlowSources);
  const EvaluatedTool first = evaluator.evaluate_tool_spec(spec, reader, {}, 0, false);
  EXPECT_EQ(first.sources[0].state, "loading");
  EXPECT_EQ(first.sources[1].state, "loading");
  EXPECT_TRUE(first.components[0].loading);
  EXPECT_FALSE(first.components[0].error);
  ASSERT_TRUE(clock.wait_for_sleepers(2, std::chrono::seconds(10)));
  clock.advance_ms(5'000);
  for (int i = 0; i < 5000 && cache->live_reads() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const EvaluatedTool next = evaluator.evaluate_tool_spec(spec, reader, {}, 0, false);
  EXPECT_EQ(next.sources[0].state, "ready");
  EXPECT_EQ(next.sources[1].state, "ready");
  EXPECT_EQ(fetch.total_calls(), 2u);
}

TEST_F(Evaluation, NoSourcesNoWaitAndNoRefresh) {
  const ToolSpec spec = read_spec(R"j({"v": 1, "title": "T", "compute": [{"op": "range", "as": "g", "from": 0, "to": 1}],
      "components": [{"id": "a", "type": "text", "text": "x"}]})j");
  const EvaluatedTool tool = evaluate(spec, {}, false, 8);
  EXPECT_TRUE(clock.sleeps().empty());
  EXPECT_TRUE(tool.sources.empty());
  EXPECT_FALSE(tool.refresh_interval_ms);
  EXPECT_EQ(run.runs(), 1u);
}

TEST_F(Evaluation, RefreshIntervalIsTheShortest) {
  const struct {
    const char* refreshes;
    std::optional<uint64_t> ms;
  } cases[] = {{R"j("live", 5)j", 2'000}, {"3, 10", 3'000}, {R"j("once", "once")j", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refreshes);
    const std::string refreshes = c.refreshes;
    const size_t comma = refreshes.find(',');
    const ToolSpec spec = read_spec(R"j({"v": 1, "title": "T", "data": {"a": {"source": "quote", "symbol": "A", "refresh": )j" +
                                    refreshes.substr(0, comma) +
                                    R"j(}, "b": {"source": "quote", "symbol": "B", "refresh": )j" + refreshes.substr(comma + 1) +
                                    R"j(}}, "components": [{"id": "a", "type": "text", "text": "x"}]})j");
    EXPECT_EQ(tool_refresh_interval_ms(spec), c.ms);
  }
}

TEST_F(Evaluation, ArgumentWithoutValueFailsTheSourceInBothLanguages) {
  DataSourceSpec source;
  source.name = "b";
  source.source = SourceKind::bars;
  source.args = {{"from", "$range.frm"}, {"symbol", "SPX"}};
  EXPECT_EQ(resolve_source_args(source, {}).error(), "$range.frm has no value");
  const auto resolved = resolve_source_args(source, {{"range.frm", 20.0}});
  EXPECT_EQ(resolved->args.at("from"), "20");

  ToolSpec spec = read_spec(R"j({"v": 1, "title": "T", "data": {"b": {"source": "bars", "symbol": "SPX"}},
      "components": [{"id": "a", "type": "table", "table": "b"}]})j");
  spec.data[0].args["from"] = "$range.frm";
  const EvaluatedTool tool = evaluate(spec, {}, true, 0);
  ASSERT_EQ(tool.sources.size(), 1u);
  EXPECT_EQ(tool.sources[0].state, "failed: $range.frm has no value");
  EXPECT_EQ(tool.sources[0].origin, "platform");
  EXPECT_EQ(tool.sources[0].rows, 0u);
  EXPECT_EQ(tool.components[0].error, "b: $range.frm has no value");
  EXPECT_EQ(fetch.total_calls(), 0u);

  // A two-language failure: the state is English, the component's reason Arabic.
  fetch.script_error("bars|symbol=SPX", "no bars\x1fلا أعمدة");
  spec.data[0].args.erase("from");
  const EvaluatedTool arabic = evaluate_loaded(spec, {}, true);
  EXPECT_EQ(arabic.sources[0].state, "failed: no bars");
  EXPECT_EQ(arabic.components[0].error, "b: لا أعمدة");
}

TEST_F(Evaluation, LineageFollowsTheSteps) {
  const ToolSpec spec = read_spec(R"j({"v": 1, "title": "T",
      "data": {"q": {"source": "quote", "symbol": "SPY"}, "b": {"source": "bars", "symbol": "SPY"}},
      "compute": [{"op": "join", "left": "q", "right": "b", "as": "j"},
                  {"op": "column", "table": "q", "name": "x", "expr": "price * 2"},
                  {"op": "range", "as": "g", "from": 0, "to": 1},
                  {"op": "lab", "as": "vol", "study": "study:vol_cone", "inputs": {"bars": "b"}, "outputs": ["cone"]}],
      "components": [{"id": "a", "type": "text", "text": "x"}]})j");
  const TableLineage lineage = build_table_lineage(spec);
  EXPECT_EQ(lineage.at("j"), (std::vector<std::string>{"b", "q"}));
  EXPECT_EQ(lineage.at("q"), (std::vector<std::string>{"q"}));
  EXPECT_FALSE(lineage.contains("g"));
  EXPECT_EQ(lineage.at("vol_cone"), (std::vector<std::string>{"b"}));
}

const char* kBacktestSpec = R"j({"v": 1, "title": "T",
    "params": {"sym": {"type": "symbol", "default": "SPY"},
               "stop": {"type": "slider", "min": 0, "max": 5, "step": 0.5, "default": 1},
               "on": {"type": "toggle", "default": true},
               "hours": {"type": "time_range", "default": ["09:30", "16:00"]}},
    "data": {"b": {"source": "backtest", "dataset": "bars", "symbol": "SPY", "from": "2024-01-02"}},
    "compute": [{"op": "backtest", "as": "bt", "bars": "b"}],
    "components": [{"id": "c", "type": "line", "table": "bt_equity", "backtest": "bt", "series": [{"y": "equity"}]},
                   {"id": "r", "type": "text", "text": "{{$bt_rules}} {{$market_words}}"}]})j";

TEST_F(Evaluation, PinnedValuesRunTheComputeTwice) {
  const ToolSpec spec = read_spec(kBacktestSpec);
  run.watch("stop");
  run.script(0, {.writes = {{"bt_stats", numbers_table({{"total_return", {0.1}}, {"max_drawdown", {-0.08}},
                                                         {"sharpe", {1.25}}})}},
                 .values = {{"bt_honesty", std::string("tried 3 variants")}, {"bt_convention", std::string("fills at close")}},
                 .charge = 1'000});
  const EvaluatedTool tool = evaluate_loaded(spec, {{"stop", "1.5"}, {"~stop", "2"}, {"~sym", "QQQ"}, {"~nope", "1"}});
  const auto seen = run.seen("stop");
  ASSERT_EQ(seen.size(), 4u);  // two refreshes, B then A each
  EXPECT_EQ(std::get<double>(*seen[2]), 1.5);
  EXPECT_EQ(std::get<double>(*seen[3]), 2);
  std::vector<std::string> ids;
  for (const auto& c : tool.components) ids.push_back(c.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"c", "r", "_compare_bt", "_compare_bt_equity", "_honesty_bt"}));
  // column[column[spec layout (10), row[compare 2, equity 3] (4)] (14), honesty 1]
  const LayoutNode& root = tool.layout;
  ASSERT_EQ(root.kind, LayoutNode::Kind::col);
  ASSERT_EQ(root.children.size(), 2u);
  EXPECT_EQ(root.children[0].weight, 14);
  EXPECT_EQ(root.children[1].id, "_honesty_bt");
  EXPECT_EQ(root.children[1].weight, 1);
  const LayoutNode& inner = root.children[0];
  ASSERT_EQ(inner.children.size(), 2u);
  EXPECT_EQ(inner.children[0], [&] { LayoutNode l = spec.layout; l.weight = 10; return l; }());
  EXPECT_EQ(inner.children[1].weight, 4);
  EXPECT_EQ(inner.children[1].children[0].id, "_compare_bt");
  EXPECT_EQ(inner.children[1].children[0].weight, 2);
  EXPECT_EQ(inner.children[1].children[1].weight, 3);
  // The A run's charge is not counted.
  EXPECT_GE(tool.element_operations, 1'000u);
  EXPECT_LT(tool.element_operations, 2'000u);

  const auto& rows = drawn_as<DrawnTable>(tool.components[2]).rows;
  // Parameter rows (hours, on, stop: not the symbol), then six statistics.
  ASSERT_EQ(rows.size(), 3u + 6u);
  EXPECT_EQ(rows[0][1].text, "09:30-16:00");
  EXPECT_EQ(rows[1][1].colour, SpecColour(ColourRole::muted));  // on in both
  EXPECT_EQ(rows[2][1].text, "2");
  EXPECT_EQ(rows[2][2].text, "1.5");
  EXPECT_EQ(rows[2][1].colour, SpecColour(ColourRole::text));
  EXPECT_EQ(rows[3 + 5][1].text, "1.25");  // equal Sharpe: both in the text colour
  EXPECT_EQ(rows[3 + 5][1].colour, SpecColour(ColourRole::text));
  EXPECT_EQ(rows[3 + 5][2].colour, SpecColour(ColourRole::text));
  const auto& honesty = tool.components[4];
  EXPECT_EQ(drawn_as<DrawnText>(honesty).text, "tried 3 variants\nfills at close");
  EXPECT_EQ(honesty.settings, (ParamTexts{{"hours", "570:960"}, {"on", "on"}, {"stop", "1.5"}}));

  // Without pinned values: one run, only the honesty card.
  const EvaluatedTool plain = evaluate(spec, {{"~sym", "QQQ"}});
  EXPECT_EQ(plain.components.size(), 3u);
  EXPECT_EQ(plain.components.back().id, "_honesty_bt");
  EXPECT_EQ(plain.layout.children.at(0).weight, 14);
}

TEST_F(Evaluation, CompareCardsWhenTheARunFailed) {
  const ToolSpec spec = read_spec(kBacktestSpec);
  run.script(0, {.error = "the back-test found no runs"});
  const EvaluatedTool tool = evaluate_loaded(spec, {{"~stop", "2"}});
  const auto& compare = tool.components[2];
  EXPECT_EQ(compare.error, "A: the back-test found no runs");
  for (size_t r = 3; r < 9; ++r) EXPECT_EQ(drawn_as<DrawnTable>(compare).rows[r][1].text, "\xE2\x80\x94");
  const auto& honesty = tool.components[4];
  EXPECT_EQ(drawn_as<DrawnText>(honesty).text, "");
  EXPECT_EQ(honesty.error, "the back-test found no runs");
  ASSERT_EQ(tool.compute_errors.size(), 1u);
  EXPECT_EQ(tool.compute_errors[0].step, 0u);
}

TEST_F(Evaluation, ArabicTextsOfMarketAndBacktest) {
  const ToolSpec spec = read_spec(kBacktestSpec);
  run.script(0, {.values = {{"bt_rules", std::string("buy dips")}, {"bt_rules_ar", std::string("شراء الانخفاضات")}}});
  const EvaluatedTool english = evaluate_loaded(spec);
  const EvaluatedTool arabic = evaluate(spec, {}, true);
  const std::string en_text = drawn_as<DrawnText>(english.components[1]).text;
  const std::string ar_text = drawn_as<DrawnText>(arabic.components[1]).text;
  EXPECT_EQ(en_text.rfind("buy dips ", 0), 0u);
  EXPECT_EQ(ar_text.rfind("شراء الانخفاضات ", 0), 0u);
  EXPECT_EQ(ar_text.find("US market"), std::string::npos);
  EXPECT_EQ(arabic.title_en, "T");
}

TEST_F(Evaluation, ChartsGetTheirTableAndTheLabFiguresAsArguments) {
  const ToolSpec spec = read_spec(R"j({"v": 1, "title": "T", "data": {"px": {"source": "quote", "symbol": "SPY"}},
      "compute": [{"op": "tail", "table": "px", "as": "late", "n": 5}],
      "components": [{"id": "a", "type": "line", "table": "px", "series": [{"y": "price"}]},
                     {"id": "b", "type": "line", "table": "late", "series": [{"y": "price"}]},
                     {"id": "c", "type": "bar", "series": [{"y": "price"}]}]})j");
  fetch.script_table("quote|symbol=SPY", numbers_table({{"price", {1, 2, 3}}}));
  run.script(0, {.error = "bad step"});
  const EvaluatedTool tool = evaluate_loaded(spec);
  const auto calls = charts.calls();
  ASSERT_GE(calls.size(), 2u);
  const auto last_a = calls[calls.size() - 2];
  EXPECT_EQ(last_a.id, "a");
  EXPECT_EQ(last_a.rows, 3u);
  EXPECT_TRUE(calls.back().figures.empty());
  EXPECT_EQ(calls.back().id, "c");
  EXPECT_EQ(calls.back().rows, 0u);
  EXPECT_EQ(tool.components[1].error, "table \"late\" could not be made (see the compute step errors)");
  EXPECT_EQ(drawn_as<DrawnChart>(tool.components[0]).kind, "line");

  run.script(0, {.writes = {{"late", numbers_table({{"price", {3}}})}}});
  evaluate(spec);
  EXPECT_EQ(charts.calls().back().figures, (std::vector<std::string>{"step0.fig"}));
}

TEST_F(Evaluation, ComponentBudgetRunsOutForLaterComponents) {
  std::vector<double> big(20'000, 1.0);
  fetch.script_table("quote|symbol=SPY", numbers_table({{"price", big}}));
  std::string components = "[";
  for (int i = 0; i < 12; ++i)
    components += std::string(i ? "," : "") + R"j({"id": "g)j" + std::to_string(i) +
                  R"j(", "type": "stat", "label": "s", "value": "sum(px.price * px.price * px.price * px.price * px.price * px.price * px.price * px.price * px.price * px.price * px.price * px.price * px.price * px.price * px.price * px.price * px.price * px.price * px.price * px.price)"})j";
  components += "]";
  const EvaluatedTool tool = evaluate_loaded(read_spec(R"j({"v": 1, "title": "T", "data": {"px": {"source": "quote", "symbol": "SPY"}},
      "components": )j" + components + "}"));
  EXPECT_FALSE(tool.components.front().error);
  ASSERT_TRUE(tool.components.back().error);
  EXPECT_NE(tool.components.back().error->find("the computation is too large"), std::string::npos);
  EXPECT_GT(tool.element_operations, 8'000'000u);
}

}  // namespace
}  // namespace kova::playground
