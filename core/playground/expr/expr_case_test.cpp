// The data-driven cases of the expression language: one runner over the
// JSONL files in testdata/ (parse, evaluation, number formats and kernel
// fixtures), each line one case named by its file and line.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/json/json.h"
#include "core/playground/eval/number_format.h"
#include "core/playground/expr/eval.h"
#include "core/playground/expr/expr.h"
#include "core/playground/expr/numeric.h"
#include "core/playground/expr/window.h"
#include "core/playground/table/json_rows.h"

namespace kova::playground {
namespace {

namespace fs = std::filesystem;
namespace bj = boost::json;

fs::path expr_testdata_dir() {
  const fs::path rel = fs::path("core") / "playground" / "expr" / "testdata";
  for (fs::path dir = fs::current_path(); !dir.empty(); dir = dir.parent_path()) {
    if (fs::exists(dir / rel)) return dir / rel;
    if (dir == dir.parent_path()) break;
  }
  return fs::path(__FILE__).parent_path() / "testdata";
}

struct ExprCase {
  std::string file;
  int line = 0;
  std::string text;
};

std::vector<ExprCase> load_cases(const std::string& file) {
  std::vector<ExprCase> out;
  std::ifstream in(expr_testdata_dir() / file);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    if (line.empty() || line[0] == '#') continue;
    out.push_back({file, n, line});
  }
  return out;
}

double case_number(const bj::value& v) {
  if (v.is_null()) return kNaN;
  if (v.is_string()) {
    std::string_view s = v.get_string();
    if (s == "inf") return INFINITY;
    if (s == "-inf") return -INFINITY;
    if (s == "nan") return kNaN;
    if (s == "-0") return -0.0;
    return std::stod(std::string(s));
  }
  return v.to_number<double>();
}

// Bit-exact (NaN equals NaN), or within `ulps` units in the last place, or
// within `rel` relative when given (relative to at least 1, so values that
// are differences near zero are held to `rel` absolute).
::testing::AssertionResult same_number(double got, double want, int64_t ulps, double rel) {
  if (std::isnan(got) && std::isnan(want)) return ::testing::AssertionSuccess();
  if (std::bit_cast<uint64_t>(got) == std::bit_cast<uint64_t>(want)) return ::testing::AssertionSuccess();
  if (!std::isnan(got) && !std::isnan(want)) {
    if (rel > 0 && std::fabs(got - want) <= rel * std::max({std::fabs(got), std::fabs(want), 1.0}))
      return ::testing::AssertionSuccess();
    if (ulps > 0 && std::signbit(got) == std::signbit(want)) {
      int64_t a = std::bit_cast<int64_t>(got), b = std::bit_cast<int64_t>(want);
      if (std::llabs(a - b) <= ulps) return ::testing::AssertionSuccess();
    }
  }
  return ::testing::AssertionFailure() << "got " << json::format_double(got) << ", want " << json::format_double(want);
}

// "expr" as a text, or "parts": [[piece, times], ...] joined.
std::string case_expr_text(const bj::object& c) {
  if (auto* e = c.if_contains("expr")) return std::string(e->get_string());
  std::string out;
  for (const auto& p : c.at("parts").get_array()) {
    const auto& pair = p.get_array();
    for (int64_t i = 0; i < pair.at(1).to_number<int64_t>(); ++i) out += std::string(pair.at(0).get_string());
  }
  return out;
}

// A table: {"columns": [...], "rows": [[...], ...]}, or {"gen": rows, "cols": [names]}
// where generated column k holds row × (k + 1).
ToolTable case_table(const bj::value& v) {
  const auto& o = v.get_object();
  if (auto* g = o.if_contains("gen")) {
    ToolTable t;
    size_t rows = g->to_number<size_t>();
    size_t k = 0;
    for (const auto& name : o.at("cols").get_array()) {
      std::vector<double> col(rows);
      for (size_t i = 0; i < rows; ++i) col[i] = static_cast<double>(i * (k + 1));
      (void)table_set_column(t, std::string(name.get_string()), std::move(col));
      ++k;
    }
    t.rows = rows;
    return t;
  }
  return json_rows_to_table(o.at("columns").get_array(), o.at("rows").get_array());
}

class PlaygroundExprCases : public ::testing::TestWithParam<ExprCase> {};

void run_parse_case(const bj::object& c) {
  auto tree = parse_expression(case_expr_text(c));
  if (auto* err = c.if_contains("error")) {
    ASSERT_FALSE(tree) << expr_sexpr(**tree);
    EXPECT_EQ(tree.error().text, err->get_string());
    return;
  }
  ASSERT_TRUE(tree) << tree.error().text;
  EXPECT_EQ(expr_sexpr(**tree), c.at("sexpr").get_string());
}

void run_eval_case(const bj::object& c) {
  auto tree = parse_expression(case_expr_text(c));
  ASSERT_TRUE(tree) << tree.error().text;
  ToolTableMap tables;
  if (auto* ts = c.if_contains("tables"))
    for (const auto& kv : ts->get_object()) tables[std::string(kv.key())] = case_table(kv.value());
  ParamValues params;
  if (auto* ps = c.if_contains("params"))
    for (const auto& kv : ps->get_object()) {
      if (kv.value().is_string()) params[std::string(kv.key())] = std::string(kv.value().get_string());
      else params[std::string(kv.key())] = case_number(kv.value());
    }
  ManualClock clock;
  ComputeBudget budget = make_compute_budget(clock);
  if (auto* l = c.if_contains("limit")) budget.allowed = l->to_number<uint64_t>();
  if (c.contains("late")) clock.advance_ms(251);
  int64_t ulps = c.contains("ulps") ? c.at("ulps").to_number<int64_t>() : 0;
  double rel = c.contains("rel") ? c.at("rel").to_number<double>() : 0;
  std::string mode = c.contains("current") ? "column" : "scalar";
  if (auto* m = c.if_contains("mode")) mode = m->get_string();

  // Every result is brought to an ExprValue to compare.
  Result<ExprValue> got = fail("no result");
  if (mode == "scalar") {
    auto r = eval_scalar(**tree, tables, params, budget);
    if (r) got = std::visit([](auto v) { return ExprValue(std::move(v)); }, std::move(*r));
    else got = tl::unexpected(r.error());
  } else {
    const ToolTable& current = tables.at(std::string(c.at("current").get_string()));
    if (mode == "expr") {
      ExprScope scope{&tables, &params, &budget, &current};
      got = eval_expr(**tree, scope);
    } else {
      auto r = eval_column(**tree, current, tables, params, budget);
      if (r) got = std::visit([](auto v) { return ExprValue(std::move(v)); }, std::move(r->data));
      else got = tl::unexpected(r.error());
    }
  }
  if (auto* ops = c.if_contains("ops")) {
    EXPECT_EQ(budget.used, ops->to_number<uint64_t>()) << "operations charged";
  }
  if (auto* err = c.if_contains("error")) {
    ASSERT_FALSE(got) << "expected a failure";
    EXPECT_EQ(got.error().text, err->get_string());
    return;
  }
  ASSERT_TRUE(got) << got.error().text;
  if (c.contains("skip_value")) return;
  const bj::value& want = c.at("want");
  if (want.is_string() && c.contains("text")) {
    ASSERT_EQ(value_kind(*got), ValueKind::text);
    EXPECT_EQ(std::get<std::string>(*got), want.get_string());
  } else if (want.is_array()) {
    const auto& arr = want.get_array();
    bool texts = !arr.empty() && arr[0].is_string() && !c.contains("numbers");
    if (texts) {
      ASSERT_EQ(value_kind(*got), ValueKind::text_column);
      const auto& col = std::get<3>(*got);
      ASSERT_EQ(col.size(), arr.size());
      for (size_t i = 0; i < arr.size(); ++i) EXPECT_EQ(col[i], arr[i].get_string()) << "row " << i;
    } else {
      ASSERT_EQ(value_kind(*got), ValueKind::column);
      const auto& col = std::get<2>(*got);
      ASSERT_EQ(col.size(), arr.size());
      for (size_t i = 0; i < arr.size(); ++i) EXPECT_TRUE(same_number(col[i], case_number(arr[i]), ulps, rel)) << "row " << i;
    }
  } else {
    ASSERT_EQ(value_kind(*got), ValueKind::number);
    EXPECT_TRUE(same_number(std::get<double>(*got), case_number(want), ulps, rel));
  }
}

NumberFormat case_format(const bj::object& c) {
  static const std::pair<std::string_view, NumberFormatKind> kKinds[] = {
      {"auto", NumberFormatKind::auto_},       {"fixed", NumberFormatKind::fixed},
      {"percent", NumberFormatKind::percent},  {"compact", NumberFormatKind::compact},
      {"money_compact", NumberFormatKind::money_compact}, {"time", NumberFormatKind::time},
      {"date", NumberFormatKind::date},        {"datetime", NumberFormatKind::datetime}};
  NumberFormat f;
  std::string_view kind = c.at("format").get_string();
  for (const auto& [name, k] : kKinds)
    if (name == kind) f.kind = k;
  if (auto* d = c.if_contains("decimals")) f.decimals = d->to_number<uint8_t>();
  return f;
}

void run_format_case(const bj::object& c) {
  double v = case_number(c.at("value"));
  std::string got;
  std::string_view fn = c.contains("fn") ? std::string_view(c.at("fn").get_string()) : "format_number_as";
  if (fn == "format_fixed_grouped") got = format_fixed_grouped(v, c.at("decimals").to_number<uint8_t>());
  else if (fn == "format_compact_number") got = format_compact_number(v);
  else got = format_number_as(v, case_format(c));
  if (auto* len = c.if_contains("length")) {
    EXPECT_EQ(got.size(), len->to_number<size_t>()) << got;
    return;
  }
  EXPECT_EQ(got, c.at("want").get_string());
}

std::vector<double> case_column(const bj::value& v) {
  std::vector<double> out;
  for (const auto& x : v.get_array()) out.push_back(case_number(x));
  return out;
}

void run_kernel_case(const bj::object& c) {
  std::string fn(c.at("fn").get_string());
  std::vector<double> x = case_column(c.at("x"));
  std::vector<double> got;
  if (fn == "op") {
    ToolTable t;
    ASSERT_TRUE(table_set_column(t, "a", x));
    ASSERT_TRUE(table_set_column(t, "b", case_column(c.at("y"))));
    auto tree = parse_expression(c.at("expr").get_string());
    ASSERT_TRUE(tree);
    ManualClock clock;
    ComputeBudget budget = make_compute_budget(clock);
    auto r = eval_column(**tree, t, {}, {}, budget);
    ASSERT_TRUE(r) << r.error().text;
    got = r->numbers();
  } else if (fn == "rolling_quantile") {
    got = rolling_quantile_column(x, c.at("n").to_number<uint64_t>(), c.at("q").to_number<double>());
  } else if (fn == "polyfit") {
    std::vector<double> xs = case_column(c.at("y"));  // y holds the fit's x
    got = fit_polynomial(x, xs, c.at("n").to_number<uint64_t>(), xs);
  } else {
    std::vector<double> y = c.contains("y") ? case_column(c.at("y")) : std::vector<double>{};
    size_t args = c.contains("args") ? c.at("args").to_number<size_t>() : 2;
    got = eval_window_function(fn, x, c.contains("y") ? &y : nullptr, c.at("n").to_number<uint64_t>(), args);
  }
  std::vector<double> want = case_column(c.at("want"));
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(same_number(got[i], want[i], 0, 1e-12)) << fn << " row " << i;
}

TEST_P(PlaygroundExprCases, Holds) {
  const ExprCase& k = GetParam();
  SCOPED_TRACE(k.file + ":" + std::to_string(k.line) + " " + k.text.substr(0, 200));
  auto doc = json::parse_strict(k.text);
  ASSERT_TRUE(doc) << doc.error().text;
  const bj::object& c = doc->get_object();
  if (k.file.starts_with("parse")) run_parse_case(c);
  else if (k.file.starts_with("eval") || k.file.starts_with("function")) run_eval_case(c);
  else if (k.file.starts_with("format")) run_format_case(c);
  else run_kernel_case(c);
}

std::vector<ExprCase> all_cases() {
  std::vector<ExprCase> all;
  for (const char* f : {"parse_cases.jsonl", "eval_cases.jsonl", "function_cases.jsonl", "format_cases.jsonl",
                        "kernel_fixtures.jsonl"}) {
    auto more = load_cases(f);
    all.insert(all.end(), more.begin(), more.end());
  }
  return all;
}

std::string case_name(const ::testing::TestParamInfo<ExprCase>& info) {
  std::string n = info.param.file.substr(0, info.param.file.find('.')) + "_" + std::to_string(info.param.line);
  return n;
}

INSTANTIATE_TEST_SUITE_P(Files, PlaygroundExprCases, ::testing::ValuesIn(all_cases()), case_name);

TEST(PlaygroundExprCaseFiles, AreFound) { EXPECT_GT(load_cases("parse_cases.jsonl").size(), 0u); }

}  // namespace
}  // namespace kova::playground
