// Table tests of the readers that work on expressions, formats and colours.
#include <gtest/gtest.h>

#include "core/json/json.h"
#include "core/playground/expr/expr.h"
#include "core/playground/tooldoc/colours.h"
#include "core/playground/tooldoc/expr_refs.h"
#include "core/playground/tooldoc/lab_refs.h"
#include "core/playground/tooldoc/levels_axes.h"
#include "core/playground/tooldoc/number_formats.h"

namespace kova::playground {
namespace {

JsonValue json_of(std::string_view text) { return *json::parse_strict(text); }

ExprPtr tree_of(std::string_view text) {
  auto tree = parse_expression(text);
  EXPECT_TRUE(tree) << text;
  return tree ? std::move(*tree) : make_number_expr(0);
}

struct RefCase {
  const char* text;
  ExprPlace place;
  const char* refusal;  // empty: accepted
  std::vector<std::string> tables, columns, names;
};

TEST(SpecExprRefs, PlacesAndRefusals) {
  const auto one = ExprPlace::one_number;
  const auto rows = ExprPlace::over_rows;
  const std::vector<RefCase> cases = {
      {"close > sma(close, 20)", rows, "", {}, {"close"}, {}},
      {"last(spx.close)", one, "", {"spx"}, {}, {}},
      {"close", one, "\"close\": say which table, e.g. last(mytable.close)"},
      {"mean(close)", one, "mean(): say which table each column is from, e.g. mean(mytable.close)"},
      {"mean(close)", rows, "", {}, {"close"}, {}},
      {"close - mean(close)", rows, "", {}, {"close"}, {}},
      {"spx.close * 2", one, "\"spx.…\": a column of another table can only be used inside an aggregate such as last(spx.x) or mean(spx.x); to combine two tables row by row, add a join step"},
      {"spx.close * 2", rows, "\"spx.…\": a column of another table can only be used inside an aggregate such as last(spx.x) or mean(spx.x); to combine two tables row by row, add a join step"},
      {"last(mean(t.x))", one, "mean() cannot be inside another aggregate"},
      {"min(t.a)", one, "", {"t"}, {}, {}},
      {"min(a, b)", rows, "", {}, {"a", "b"}, {}},
      {"min(a, b)", one, "\"a\": say which table, e.g. last(mytable.a)"},
      {"sma(t.close, 20)", one, "sma() works over rows: use it in a column step, or inside an aggregate, e.g. last(sma(t.x …))"},
      {"hour(t.time)", one, "hour() works over rows: use it in a column step, or inside an aggregate, e.g. last(hour(t.x …))"},
      {"last(sma(t.close, 20))", one, "", {"t"}, {}, {}},
      {"sma(close, 0)", rows, "sma(): the length must be a whole number from 1 to 5000"},
      {"sma(close, 2.5)", rows, "sma(): the length must be a whole number from 1 to 5000"},
      {"sma(close, 5001)", rows, "sma(): the length must be a whole number from 1 to 5000"},
      {"sma(close, 5000)", rows, "", {}, {"close"}, {}},
      {"sma(close, $n)", rows, "", {}, {"close"}, {"n"}},
      {"sma(close, close)", rows, "sma(): the length must be a number or a $parameter"},
      {"percentile_rank(x, 1001)", rows, "percentile_rank(): the length must be a whole number from 1 to 1000"},
      {"polyfit(y, x, 7)", rows, "polyfit(): the length must be a whole number from 1 to 6"},
      {"round(x, 9)", rows, "round(x, digits): digits is a number from 0 to 8"},
      {"round(x, $d)", rows, "round(x, digits): digits is a number from 0 to 8"},
      {"round(x, 8)", rows, "", {}, {"x"}, {}},
      {"foo(x)", rows, "foo() is not a known function (playground_schema topic \"compute\" lists them)"},
      {"sma(close)", rows, "sma() takes 2 argument(s): sma(x, n) = rolling_mean(x, n)"},
      {"lag()", rows, "lag() takes 1 to 2 argument(s): lag(x, n=1): the value n rows earlier"},
      {"$range.from + $range.from + $x", one, "", {}, {}, {"range.from", "x"}},
      {"corr(j.a, k.b) + last(j.c)", one, "", {"j", "k"}, {}, {}},
      {"-(!close)", rows, "", {}, {"close"}, {}},
  };
  for (const RefCase& c : cases) {
    SCOPED_TRACE(c.text);
    auto refs = collect_expr_refs(*tree_of(c.text), c.place);
    if (*c.refusal != '\0') {
      ASSERT_FALSE(refs);
      EXPECT_EQ(refs.error(), c.refusal);
      continue;
    }
    ASSERT_TRUE(refs) << refs.error();
    EXPECT_EQ(refs->tables, c.tables);
    EXPECT_EQ(refs->columns, c.columns);
    EXPECT_EQ(refs->names, c.names);
  }
}

TEST(SpecExprRefs, ChecksTablesThenNamesAtOnePath) {
  SpecErrorList errors;
  ExprRefs refs{{"a", "spx", "b"}, {"close"}, {"n"}};
  check_expr_refs(errors, refs, "/p", {"spx"}, {});
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors.errors()[0], (SpecError{"/p", "no table \"a\" before this point", "tables so far: spx"}));
  EXPECT_EQ(errors.errors()[1].message, "no table \"b\" before this point");
  EXPECT_EQ(errors.errors()[2], (SpecError{"/p", "$n is not a parameter or a scalar step of this tool", "known: none"}));
  SpecErrorList empty;
  check_expr_refs(empty, ExprRefs{{"Spx"}, {}, {}}, "/p", {}, {"x"});
  EXPECT_EQ(empty.errors()[0].hint, "tables so far: ");
}

TEST(SpecExprRefs, NonFiniteNumbersAndDeepTrees) {
  ExprRefs refs;
  EXPECT_EQ(walk_expr_refs(*make_number_expr(INFINITY), false, false, refs), "numbers must be finite");
  ExprPtr deep = make_column_expr("x");
  for (int i = 0; i < 10000; ++i) deep = make_unary_expr(ExprKind::negate, std::move(deep));
  EXPECT_EQ(walk_expr_refs(*deep, false, false, refs), std::string(kExprTooDeep));
  EXPECT_TRUE(has_bare_column(*make_binary_expr(ExprOp::add, make_number_expr(1), make_column_expr("c"))));
  EXPECT_FALSE(has_bare_column(*make_table_column_expr("t", "c")));
}

TEST(SpecFormats, ParseNumberFormat) {
  using K = NumberFormatKind;
  const std::vector<std::pair<const char*, std::optional<NumberFormat>>> cases = {
      {"", NumberFormat{K::auto_, 0}},          {"auto", NumberFormat{K::auto_, 0}},
      {"Auto", std::nullopt},                   {"0", NumberFormat{K::fixed, 0}},
      {"int", NumberFormat{K::fixed, 0}},       {"0.0", NumberFormat{K::fixed, 1}},
      {"0.000000", NumberFormat{K::fixed, 6}},  {"0.0000000", std::nullopt},
      {" 0.00 ", NumberFormat{K::fixed, 2}},    {"0.", NumberFormat{K::fixed, 0}},
      {"0%", NumberFormat{K::percent, 0}},      {"0.%", NumberFormat{K::percent, 0}},
      {"0.000000%", NumberFormat{K::percent, 6}}, {"%", std::nullopt},
      {"00", std::nullopt},                     {"0.05", std::nullopt},
      {"#,##0", std::nullopt},                  {"compact", NumberFormat{K::compact, 0}},
      {"$compact", NumberFormat{K::money_compact, 0}}, {"$", NumberFormat{K::money_compact, 0}},
      {"money", NumberFormat{K::money_compact, 0}}, {"time", NumberFormat{K::time, 0}},
      {"date", NumberFormat{K::date, 0}},       {"datetime", NumberFormat{K::datetime, 0}},
      {"0,00", std::nullopt}};
  for (const auto& [text, format] : cases) EXPECT_EQ(parse_number_format(text), format) << text;
  SpecErrorList errors;
  const JsonValue two = json_of("2");
  EXPECT_EQ(read_format_field(errors, &two, "/f"), NumberFormat{});
  const JsonValue bad = json_of(R"(" 0,00")");
  EXPECT_EQ(read_format_field(errors, &bad, "/f"), NumberFormat{});
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors.errors()[0].message, "\" 0,00\" is not a format");
}

TEST(SpecColours, ParseColour) {
  const std::vector<std::pair<const char*, std::optional<SpecColour>>> cases = {
      {"up", ColourRole::up},      {"Up", ColourRole::up},        {" RED ", ColourRole::down},
      {"blue", ColourRole::info},  {"Purple", ColourRole::agent}, {"orange", ColourRole::warn},
      {" Grey ", ColourRole::muted}, {"gray", ColourRole::muted},  {"white", ColourRole::text},
      {"accent", ColourRole::accent}, {"gold", std::nullopt},     {"Series3", SeriesSlot{2}},
      {"series8", SeriesSlot{7}},  {"series", std::nullopt},      {"series0", std::nullopt},
      {"series9", std::nullopt},   {"series10", std::nullopt},    {"#FFAA00", RgbColour{0xff, 0xaa, 0x00}},
      {"#fa0", std::nullopt},      {"#ffaa0012", std::nullopt},   {"#gg0000", std::nullopt},
      {"ＵＰ", std::nullopt}};
  for (const auto& [text, colour] : cases) EXPECT_EQ(parse_colour(text), colour) << text;
  EXPECT_EQ(colour_name(RgbColour{0xff, 0xaa, 0}), "#ffaa00");
  EXPECT_EQ(colour_name(SeriesSlot{2}), "series3");
}

TEST(SpecColours, ColourSpecFields) {
  const std::vector<std::string> tables = {"t"};
  const std::vector<std::string> names = {"market_state"};
  struct Case {
    const char* json;
    std::size_t variant;  // none, plain, sign, rule
    std::vector<SpecError> errors;
  };
  const char* hint = "up, down, info, agent, warn, muted, text, accent, series1..series8 or #rrggbb";
  const std::vector<Case> cases = {
      {R"("sign")", 2, {}},
      {R"("Sign")", 0, {{"/c", "not a colour", hint}}},
      {R"(" sign")", 0, {{"/c", "not a colour", hint}}},
      {R"("green")", 1, {}},
      {R"({"if": "last(t.close) > 0"})", 3, {}},
      {R"({"then": "up", "else": "down"})", 0, {}},
      {R"({"if": "last(t.close) > 0", "then": "pink", "x": 1})", 3,
       {{"/c/x", "a colour rule is {\"if\": expr, \"then\": colour, \"else\": colour}", ""}, {"/c/then", "not a colour", hint}}},
      {R"({"if": "close > 0"})", 0,
       {{"/c/if", "\"close\": say which table, e.g. last(mytable.close)", "one number, e.g. last(t.close) or corr(j.a, j.b)"}}},
      {R"({"if": "last(u.close) > $q"})", 3,
       {{"/c/if", "no table \"u\" before this point", "tables so far: t"},
        {"/c/if", "$q is not a parameter or a scalar step of this tool", "known: market_state"}}},
      {"[1]", 0, {{"/c", "a colour, \"sign\", or {\"if\": …, \"then\": …, \"else\": …}", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    SpecErrorList errors;
    const JsonValue v = json_of(c.json);
    const ColourSpec spec = parse_colour_spec(errors, &v, "/c", ExprPlace::one_number, tables, names);
    EXPECT_EQ(spec.index(), c.variant);
    EXPECT_EQ(errors.errors(), c.errors);
    if (const auto* rule = std::get_if<ColourRule>(&spec)) {
      EXPECT_EQ(rule->then_colour, SpecColour(ColourRole::up));
      EXPECT_EQ(rule->else_colour, SpecColour(ColourRole::text));
    }
  }
}

TEST(SpecLabRefs, ParseLabRef) {
  const std::string id64(64, 'a');
  for (const std::string& ok : std::vector<std::string>{"study:vol_cone", "script:garch", "study:H-3-B-2", "study:" + id64})
    EXPECT_TRUE(parse_lab_ref(ok)) << ok;
  for (const std::string& bad : std::vector<std::string>{"Study:vol_cone", "study:", "study", "notebook:x", "study:a:b", "study:a b",
                                "study:" + id64 + "a", ""})
    EXPECT_FALSE(parse_lab_ref(bad)) << bad;
}

TEST(SpecLabRefs, ReadLabNames) {
  SpecErrorList errors;
  const JsonValue step = json_of(R"({"outputs": ["cone", "Cone", 3, "x", "a_very_long_name"],
                                     "figures": ["a", "b", "c", "d", "e", "F"]})");
  EXPECT_EQ(read_lab_names(step.get_object(), "/s", errors, "outputs", 6),
            (std::vector<std::string>{"cone", "Cone", "x", "a_very_long_name"}));
  EXPECT_EQ(read_lab_names(step.get_object(), "/s", errors, "figures", 4),
            (std::vector<std::string>{"a", "b", "c", "d"}));
  std::vector<std::string> messages;
  for (const SpecError& e : errors.errors()) messages.push_back(e.path + " " + e.message);
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "/s/outputs \"Cone\": names are 1-11 lower-case letters, digits or _",
                          "/s/outputs \"a_very_long_name\": names are 1-11 lower-case letters, digits or _",
                          "/s/figures at most 4 figures",
                          "/s/figures \"F\": names are 1-11 lower-case letters, digits or _"}));
}

TEST(SpecLabRefs, FindRuleLookahead) {
  const std::string future =
      "() of a whole column looks into the future: a rule sees only the bars before its decision (use rolling_";
  const std::string whole = "() uses the whole column (the future too): in a rule use a rolling form (zscore(x, n), percentile_rank(x, n))";
  const std::vector<std::pair<const char*, std::optional<std::string>>> cases = {
      {"cross_above(close, sma(close, 20))", std::nullopt},
      {"zscore(close, 20) > 2", std::nullopt},
      {"max(open, close) > 10", std::nullopt},
      {"close > mean(close)", "mean" + future + "mean, cummax / cummin or a feature)"},
      {"close > max(close)", "max" + future + "max, cummax / cummin or a feature)"},
      {"close > last(vix.close)", "last" + future + "last, cummax / cummin or a feature)"},
      {"rank(close) > 0.9", "rank" + whole},
      {"zscore(close) > 2", "zscore" + whole},
      {"polyfit(close, row(), 2) > close", "polyfit" + whole},
      {"!(close > 1) && -rank(x) < 0", "rank" + whole},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(find_rule_lookahead(*tree_of(text)), message) << text;
}

TEST(SpecComponentFields, CanvasAxisAndColumnFields) {
  struct Case {
    const char* component;
    std::string column;
    AxisScale scale;
    std::vector<std::string> labels;
    std::vector<SpecError> errors;
  };
  const std::vector<Case> cases = {
      {R"({})", "x", AxisScale::linear, {}, {}},
      {R"({"x": "strike"})", "strike", AxisScale::linear, {}, {}},
      {R"({"x": {"scale": "log", "min": 0, "max": 100}})", "x", AxisScale::log, {}, {{"/c/x/min", "a log scale starts above 0", ""}}},
      {R"({"x": {"min": 5, "max": 5}})", "x", AxisScale::linear, {}, {{"/c/x", "min must be below max", ""}}},
      {R"({"x": {"scale": "category", "labels": ["Risk", 3, "abcdefghijklmnopqrstuvwxyz0123"], "col": ""}})", "", AxisScale::category,
       {"Risk", "abcdefghijklmnopqrstuvwx"}, {}},
      {R"({"x": {"scale": "category"}})", "x", AxisScale::category, {},
       {{"/c/x/labels", "a category scale needs labels", "[\"Risk\", \"Trend\", \"Flow\"]"}}},
      {R"({"x": {"scale": "Log", "q": 1}})", "x", AxisScale::linear, {},
       {{"/c/x/q", "\"q\" is not a known field here", "allowed: scale, min, max, labels, title, col"},
        {"/c/x/scale", "scale is linear, log or category", ""}}},
      {R"({"x": 5})", "x", AxisScale::linear, {}, {{"/c/x", "must be an object", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.component);
    SpecErrorList errors;
    const JsonValue v = json_of(c.component);
    auto fields = check_object_fields(errors, v, "/c", {"x"});
    const CanvasAxis axis = parse_canvas_axis(*fields, "/c", errors, "x");
    EXPECT_EQ(axis.column, c.column);
    EXPECT_EQ(axis.scale, c.scale);
    EXPECT_EQ(axis.labels, c.labels);
    EXPECT_EQ(errors.errors(), c.errors);
  }
  SpecErrorList errors;
  const JsonValue v = json_of(R"({"y2": "ma_20", "open": "ma-20", "low": "", "high": 5, "strike": 5})");
  auto fields = check_object_fields(errors, v, "/c", {"y2", "open", "low", "high", "strike"});
  EXPECT_EQ(read_column_field(*fields, "/c", errors, "y2"), "ma_20");
  EXPECT_FALSE(read_column_field(*fields, "/c", errors, "open"));
  EXPECT_FALSE(read_column_field(*fields, "/c", errors, "low"));
  EXPECT_FALSE(read_column_field(*fields, "/c", errors, "absent"));
  EXPECT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors.errors()[0], (SpecError{"/c/open", "a column of the table", ""}));
  EXPECT_EQ(read_text_field_or(*fields, "strike", "strike"), "strike");
}

}  // namespace
}  // namespace kova::playground
