// Tiles, gauges, texts, tables, ladders and controls drawn from an evaluation.
#include <gtest/gtest.h>

#include "core/json/json.h"
#include "core/playground/eval/components_build.h"
#include "core/playground/expr/numeric.h"
#include "testing/playground/evaluation_fixture.h"

namespace kova::playground {
namespace {

using kova::testing::drawn_as;
using kova::testing::numbers_table;
using kova::testing::read_spec;

struct Components : kova::testing::EvaluationFixture {
  // A spec over one quote source "px" (key quote|symbol=SPY) with the given components.
  ToolSpec spec_with(std::string_view components, std::string_view extra = "") {
    return read_spec(std::string(R"j({"v": 1, "title": "T", "data": {"px": {"source": "quote", "symbol": "SPY"}})j") +
                     std::string(extra) + R"j(, "components": )j" + std::string(components) + "}");
  }
  void px_table(ToolTable table) { fetch.script_table("quote|symbol=SPY", std::move(table)); }
};

TEST_F(Components, TileWhileLoadingFailedAndComputed) {
  const ToolSpec spec = spec_with(R"j([{"id": "t", "type": "stat", "label": "Last", "value": "last(px.price)"}])j");
  // Loading: "…" in muted, no error, no loading flag.
  const auto loading = evaluate(spec).components.at(0);
  EXPECT_EQ(loading.type, "tiles");
  EXPECT_FALSE(loading.error);
  EXPECT_FALSE(loading.loading);
  EXPECT_EQ(drawn_as<DrawnTiles>(loading).at(0).shown, "\xE2\x80\xA6");
  EXPECT_EQ(drawn_as<DrawnTiles>(loading).at(0).colour, SpecColour(ColourRole::muted));
  settle();

  // Failed: "—", the reason as "of" (cut to 90 characters) and as the error.
  fetch.script_error("quote|symbol=QQQ", std::string(120, 'x'));
  const ToolSpec failing = read_spec(R"j({"v": 1, "title": "T", "data": {"px": {"source": "quote", "symbol": "QQQ"}},
      "components": [{"id": "t", "type": "stat", "label": "Last", "value": "last(px.price)"}]})j");
  const auto failed = evaluate_loaded(failing).components.at(0);
  const DrawnTile& tile = drawn_as<DrawnTiles>(failed).at(0);
  EXPECT_EQ(tile.shown, "\xE2\x80\x94");
  EXPECT_FALSE(tile.value);
  EXPECT_EQ(tile.of, "px: " + std::string(86, 'x'));
  EXPECT_EQ(failed.error, "px: " + std::string(120, 'x'));
}

TEST_F(Components, TileErrorsColoursAndSubs) {
  SourceRead read;
  read.table = numbers_table({{"price", {3, -2}}, {"empty", {kNaN, kNaN}}});
  read.note_en = "last close";
  fetch.script("quote|symbol=SPY", {0, read});
  const ToolSpec spec = spec_with(R"j([
      {"id": "a", "type": "tiles", "items": [
         {"label": "bad", "value": "last(px.nope)"},
         {"label": "gone", "value": "last(zz.price)"}]},
      {"id": "b", "type": "tiles", "items": [
         {"label": "text", "value": "$market_state"},
         {"label": "neg", "value": "last(px.price)", "color": "sign", "sub": "first(px.price)", "sub_format": "0.0"},
         {"label": "zero", "value": "last(px.price) + 2", "color": "sign"},
         {"label": "nan", "value": "mean(px.empty)", "color": "sign"},
         {"label": "rule", "value": "1", "color": {"if": "$market_state", "then": "up", "else": "warn"}}]}])j",
                                  R"j(, "compute": [{"op": "filter", "table": "px", "as": "zz", "where": "price > 100"}])j");
  run.script(0, {.error = "no rows"});
  const EvaluatedTool tool = evaluate_loaded(spec);
  const auto& a = tool.components.at(0);
  // The first failing tile's message wins over the second tile's missing table.
  ASSERT_TRUE(a.error);
  EXPECT_NE(a.error->find("nope"), std::string::npos);
  EXPECT_EQ(drawn_as<DrawnTiles>(a).at(1).of,
            "table \"zz\" could not be made (see the compute step errors)");

  const auto& tiles = drawn_as<DrawnTiles>(tool.components.at(1));
  EXPECT_EQ(tool.components.at(1).error, "this gives a text, not a number");
  EXPECT_EQ(tiles.at(0).shown, "\xE2\x80\x94");
  EXPECT_EQ(tiles.at(1).colour, SpecColour(ColourRole::down));
  EXPECT_EQ(tiles.at(1).value, -2);
  EXPECT_EQ(tiles.at(1).sub, "3.0");
  EXPECT_EQ(tiles.at(1).of, "last close");
  EXPECT_EQ(tiles.at(2).colour, SpecColour(ColourRole::text));
  EXPECT_EQ(tiles.at(3).colour, SpecColour(ColourRole::text));
  EXPECT_EQ(tiles.at(3).shown, "\xE2\x80\x94");
  EXPECT_FALSE(tiles.at(3).value);
  EXPECT_EQ(tiles.at(3).of, "last close");  // a missing value keeps its source label
  EXPECT_EQ(tiles.at(4).colour, SpecColour(ColourRole::warn));
  ASSERT_EQ(tool.components.at(1).sources.size(), 1u);
  EXPECT_EQ(tool.components.at(1).sources[0].label, "last close");
}

TEST_F(Components, GaugeZonesAndLoading) {
  const char* gauge = R"j([{"id": "g", "type": "gauge", "value": "last(px.price)", "min": 0, "max": 100,
      "zones": [{"to": 50, "color": "up"}, {"to": 80, "color": "warn"}]}])j";
  const ToolSpec spec = spec_with(gauge);
  const auto loading = evaluate(spec).components.at(0);
  EXPECT_TRUE(loading.loading);
  EXPECT_FALSE(loading.error);
  EXPECT_EQ(drawn_as<DrawnGauge>(loading).shown, "\xE2\x80\xA6");
  settle();
  const struct {
    double value;
    ColourRole colour;
  } cases[] = {{65, ColourRole::warn}, {90, ColourRole::info}, {50, ColourRole::up}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    reader->advance_clock_ms(2'000);
    px_table(numbers_table({{"price", {c.value}}}));
    const auto built = evaluate_loaded(spec).components.at(0);
    EXPECT_EQ(drawn_as<DrawnGauge>(built).colour, SpecColour(c.colour));
    EXPECT_EQ(drawn_as<DrawnGauge>(built).value, c.value);
  }
}

TEST(TextComponent, Places) {
  ToolTableMap tables{{"px", numbers_table({{"price", {100, 101.5}}})}};
  const ResolvedParams params = resolve_param_values({}, {}, 1'774'969'200'000);  // a Tuesday 11:00 New York
  ManualClock clock;
  ComputeBudget budget = make_compute_budget(clock);
  const TableLineage lineage;
  const SourceStates states;
  const ToolSpec spec;
  const ComponentContext ctx{tables, params.values, budget, lineage, states, spec, params.texts, false};
  const struct {
    const char* text;
    const char* drawn;
  } cases[] = {
      {"Close {{last(px.price)|0.00}}", "Close 101.50"},
      {"a {{1+}} b", "a ? b"},
      {"{{$market_words}}", "US market open"},
      {"x {{ last(px.price) ", "x {{ last(px.price) "},
      {"}} then {{2}}", "}} then 2"},
      {"{{last(px.price)||0.0}}", "101.50"},  // "|0.0" is no format: auto
      {"{{last(px.missing)}}", "\xE2\x80\xA6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const ComponentSpec component{"x", std::nullopt, TextBody{c.text, ""}};
    const EvaluatedComponent built = build_basic_components(component, ctx);
    EXPECT_EQ(drawn_as<DrawnText>(built).text, c.drawn);
    EXPECT_FALSE(built.error);
    EXPECT_TRUE(built.sources.empty());
  }
}

TEST_F(Components, TableRowsColumnsAndCells) {
  std::vector<double> n(120);
  for (size_t i = 0; i < n.size(); ++i) n[i] = static_cast<double>(i + 1);
  px_table(numbers_table({{"n", n}, {"close", n}}));
  const ToolSpec spec = spec_with(R"j([
      {"id": "a", "type": "table", "table": "px", "limit": 50},
      {"id": "b", "type": "table", "table": "px", "limit": 50, "sort": "as_is"},
      {"id": "c", "type": "table", "table": "px", "columns": ["close", "vol"], "limit": 2}])j");
  const EvaluatedTool tool = evaluate_loaded(spec);
  const DrawnTable& newest = drawn_as<DrawnTable>(tool.components[0]);
  ASSERT_EQ(newest.rows.size(), 50u);
  EXPECT_EQ(newest.rows.front()[0].text, "120");
  EXPECT_EQ(newest.rows.back()[0].text, "71");
  EXPECT_EQ(newest.rows_in_table, 120u);
  const DrawnTable& as_is = drawn_as<DrawnTable>(tool.components[1]);
  EXPECT_EQ(as_is.rows.front()[0].text, "1");
  EXPECT_EQ(as_is.rows.back()[0].text, "50");
  const auto& c = tool.components[2];
  EXPECT_EQ(c.error, "no column vol in \"px\"; its columns are: n, close");
  const DrawnTable& partial = drawn_as<DrawnTable>(c);
  EXPECT_EQ(partial.headers, (std::vector<std::string>{"close", "vol"}));
  EXPECT_EQ(partial.rows.at(0).at(1).text, "\xE2\x80\x94");
  EXPECT_EQ(partial.rows.at(0).at(1).colour, SpecColour(ColourRole::muted));
}

TEST(TableCells, FormatsByColumnName) {
  const struct {
    const char* name;
    double v;
    bool arabic;
    const char* text;
  } cases[] = {
      {"t", 1.7e12, false, "2023-11-14 17:13"},  {"x", 1.7e12, false, "1.7T"},
      {"entry_t", 1.7e12, false, "2023-11-14 17:13"}, {"date", 20240105, false, "2024-01-05"},
      {"weekday", 7, false, "Sun"},             {"weekday", 7, true, "الأحد"},
      {"minute_of_day", 570, false, "09:30"},   {"t", 5, false, "5"},
      {"x", kNaN, false, "\xE2\x80\x94"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.v));
    EXPECT_EQ(format_table_cell(c.name, ToolColumn(std::vector<double>{c.v}), 0, {}, c.arabic), c.text);
  }
  EXPECT_EQ(format_table_cell("s", ToolColumn(std::vector<std::string>{"a"}), 3, {}, false), "");
}

TEST_F(Components, WideTableSignAndRuleColoursRunLinks) {
  ToolTable wide;
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(table_set_column(wide, "c" + std::to_string(i), std::vector<double>{1}));
  px_table(std::move(wide));
  const EvaluatedTool tool = evaluate_loaded(spec_with(R"j([{"id": "a", "type": "table", "table": "px"}])j"));
  EXPECT_EQ(drawn_as<DrawnTable>(tool.components[0]).headers.size(), 8u);
  EXPECT_EQ(drawn_as<DrawnTable>(tool.components[0]).headers[7], "c7");
}

TEST_F(Components, TableColourRules) {
  px_table(numbers_table({{"v", {-1, 0, kNaN, 2}}}));
  const EvaluatedTool tool = evaluate_loaded(spec_with(R"j([{"id": "a", "type": "table", "table": "px", "sort": "as_is",
      "columns": [{"col": "v", "color": "sign"}, {"col": "v", "color": {"if": "v > 0", "then": "up", "else": "warn"}},
                  {"col": "v", "color": {"if": "$market_state", "then": "up", "else": "muted"}}]}])j"));
  const auto& rows = drawn_as<DrawnTable>(tool.components[0]).rows;
  const std::vector<ColourRole> sign = {ColourRole::down, ColourRole::text, ColourRole::text, ColourRole::up};
  const std::vector<ColourRole> rule = {ColourRole::warn, ColourRole::warn, ColourRole::warn, ColourRole::up};
  for (size_t r = 0; r < 4; ++r) {
    EXPECT_EQ(rows[r][0].colour, SpecColour(sign[r])) << r;
    EXPECT_EQ(rows[r][1].colour, SpecColour(rule[r])) << r;
    EXPECT_EQ(rows[r][2].colour, SpecColour(ColourRole::muted)) << r;  // a text condition: "else"
  }
}

TEST_F(Components, LadderKeepsTheSixtyHighestStrikes) {
  std::vector<double> strikes, left, right;
  for (int i = 0; i < 80; ++i) {
    strikes.push_back(i == 5 ? kNaN : 5000 + i * 5);
    left.push_back(i);
    right.push_back(-i);
  }
  fetch.script_table("quote|symbol=SPY", numbers_table({{"strike", strikes}, {"calls_net_premium", left},
                                                        {"puts_net_premium", right}}));
  const ToolSpec spec = spec_with(R"j([
      {"id": "l", "type": "ladder", "table": "px",
       "levels": [{"label": "empty", "value": "last(zz.strike)"}, {"label": "top", "value": 5100}]},
      {"id": "m", "type": "ladder", "table": "px", "left": "strike", "right": "nope"}])j",
                                  R"j(, "compute": [{"op": "head", "table": "px", "as": "zz", "n": 1}])j");
  run.script(0, {.writes = {{"zz", numbers_table({{"strike", {}}})}}});
  const EvaluatedTool tool = evaluate_loaded(spec);
  const DrawnLadder& ladder = drawn_as<DrawnLadder>(tool.components[0]);
  ASSERT_EQ(ladder.rows.size(), 60u);
  EXPECT_EQ(ladder.rows.front().strike, 5395);
  EXPECT_EQ(ladder.rows.back().strike, 5100);
  ASSERT_EQ(ladder.levels.size(), 1u);
  EXPECT_EQ(ladder.levels[0].label, "top");
  EXPECT_EQ(tool.components[1].error,
            "a ladder needs number columns strike, strike and nope; \"px\" has: strike, calls_net_premium, "
            "puts_net_premium");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(tool.components[1].drawn));
}

TEST_F(Components, ControlsShowTheirParameter) {
  const ToolSpec spec = read_spec(R"j({"v": 1, "title": "T",
      "params": {"d": {"type": "date_range"}, "on": {"type": "toggle", "label": {"en": "On", "ar": "تشغيل"}},
                 "s": {"type": "slider", "min": 1, "max": 9, "step": 2, "default": 3}},
      "components": [{"id": "a", "type": "date_range", "param": "d"}, {"id": "b", "type": "toggle", "param": "on"},
                     {"id": "c", "type": "slider", "param": "s"}]})j");
  const EvaluatedTool tool = evaluate(spec, {{"on", "1"}}, true);
  const DrawnControl& d = drawn_as<DrawnControl>(tool.components[0]);
  EXPECT_EQ(d.options, (std::vector<std::string>{"5d", "10d", "21d", "30d", "60d", "90d"}));
  EXPECT_EQ(d.value, "30d");
  EXPECT_EQ(d.kind, "date_range");
  const DrawnControl& on = drawn_as<DrawnControl>(tool.components[1]);
  EXPECT_EQ(on.value, "on");
  EXPECT_EQ(on.label, "تشغيل");
  const DrawnControl& s = drawn_as<DrawnControl>(tool.components[2]);
  EXPECT_EQ(std::tie(s.min, s.max, s.step), std::make_tuple(1.0, 9.0, 2.0));
  EXPECT_EQ(tool.components[2].type, "control");
}

}  // namespace
}  // namespace kova::playground

namespace kova::playground {
namespace {

struct RunLinksCase : kova::testing::EvaluationFixture {};

TEST_F(RunLinksCase, FollowTheDrawnRowsOnlyWithALinkedChart) {
  const char* linked = R"j({"v": 1, "title": "T",
      "data": {"b": {"source": "backtest", "dataset": "bars", "symbol": "SPY", "from": "2024-01-02"}},
      "compute": [{"op": "backtest", "as": "bt", "bars": "b"}],
      "components": [{"id": "c", "type": "candle", "table": "b", "backtest": "bt"},
                     {"id": "r", "type": "table", "table": "bt_runs", "limit": 2}]})j";
  run.script(0, {.writes = {{"bt_runs", numbers_table({{"entry_t", {1, 2, 3}}, {"exit_t", {10, 20, 30}}})}}});
  const EvaluatedTool tool = evaluate(read_spec(linked));
  const auto& links = drawn_as<DrawnTable>(tool.components[1]).run_links;
  ASSERT_TRUE(links);
  EXPECT_EQ(links->chart_ids, (std::vector<std::string>{"c"}));
  EXPECT_EQ(links->spans, (std::vector<std::pair<double, double>>{{3, 30}, {2, 20}}));

  run.script(0, {.writes = {{"bt_runs", numbers_table({{"entry_t", {1}}})}}});
  EXPECT_FALSE(drawn_as<DrawnTable>(evaluate(read_spec(linked)).components[1]).run_links);
  std::string unlinked = linked;
  unlinked.replace(unlinked.find(R"j(, "backtest": "bt")j"), std::string_view(R"j(, "backtest": "bt")j").size(), "");
  run.script(0, {.writes = {{"bt_runs", numbers_table({{"entry_t", {1}}, {"exit_t", {2}}})}}});
  EXPECT_FALSE(drawn_as<DrawnTable>(evaluate(read_spec(unlinked)).components[1]).run_links);
}

}  // namespace
}  // namespace kova::playground
