#include "core/playground/backtest/backtest_cards.h"

#include <cmath>
#include <compare>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include "core/playground/eval/components_build.h"
#include "core/playground/eval/param_values.h"
#include "core/playground/expr/numeric.h"
#include "core/playground/tooldoc/tool_doc.h"

namespace kova::playground {
namespace {

const std::vector<double>* numbers_of(const ToolTable& table, std::string_view name) {
  const ToolColumn* c = find_column(table, name);
  return c && c->is_numbers() ? &c->numbers() : nullptr;
}

const ToolTable* table_named(const ToolTableMap& tables, const std::string& name) {
  const auto it = tables.find(name);
  return it == tables.end() ? nullptr : &it->second;
}

struct StatRow {
  std::string_view key, en, ar;
  NumberFormat format;
  bool toned;
};
const StatRow kStatRows[] = {
    {"total_return", "Return", "العائد", {NumberFormatKind::percent, 1}, true},
    {"baseline_return", "Held from the start", "الاحتفاظ من البداية", {NumberFormatKind::percent, 1}, false},
    {"max_drawdown", "Max drawdown", "أقصى تراجع", {NumberFormatKind::percent, 1}, true},
    {"hit_rate", "Hit rate", "نسبة النجاح", {NumberFormatKind::percent, 0}, true},
    {"runs", "Runs", "المرات", {NumberFormatKind::fixed, 0}, false},
    {"sharpe", "Sharpe", "شارب", {NumberFormatKind::fixed, 2}, true},
};

std::string minutes_text(double v) {
  const int64_t m = std::isnan(v) ? 0 : sat_cast_i64(std::trunc(v));
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld", static_cast<long long>(m / 60), static_cast<long long>(m % 60));
  return buf;
}

LayoutNode wrap_layout(LayoutNode previous, uint16_t previous_weight, LayoutNode below, uint16_t below_weight) {
  previous.weight = previous_weight;
  below.weight = below_weight;
  LayoutNode col;
  col.kind = LayoutNode::Kind::col;
  col.children.push_back(std::move(previous));
  col.children.push_back(std::move(below));
  return col;
}

LayoutNode leaf(std::string id, uint16_t weight) {
  LayoutNode n;
  n.id = std::move(id);
  n.weight = weight;
  return n;
}

const std::string* text_for(const ParamTexts& texts, const std::string& id) {
  for (const auto& [pid, text] : texts)
    if (pid == id) return &text;
  return nullptr;
}

EvaluatedComponent compare_table_card(std::string_view as, const std::vector<SpecParam>& params,
                                      const ToolTableMap& tables, const CompareRun& a, const ParamTexts& b_texts,
                                      bool arabic) {
  EvaluatedComponent card;
  card.id = "_compare_" + std::string(as);
  card.type = "compare";
  card.title = arabic ? "مقارنة: أ (المثبّتة) مقابل ب (الآن)" : "Compare: A (pinned) against B (now)";
  DrawnTable table;
  table.headers = arabic ? std::vector<std::string>{"", "أ · المثبّتة", "ب · الآن"}
                         : std::vector<std::string>{"", "A · pinned", "B · now"};
  for (const SpecParam& p : params) {
    if (p.kind == ParamKind::symbol || p.kind == ParamKind::date_range) continue;
    static const std::string kNone;
    const std::string* at = text_for(a.texts, p.id);
    const std::string* bt = text_for(b_texts, p.id);
    const std::string& a_text = at ? *at : kNone;
    const std::string& b_text = bt ? *bt : kNone;
    const SpecColour tone = a_text == b_text ? SpecColour(ColourRole::muted) : ColourRole::text;
    table.rows.push_back({{arabic && !p.label_ar.empty() ? p.label_ar : p.label_en, ColourRole::muted},
                          {param_text_for_compare(p.kind, a_text), tone},
                          {param_text_for_compare(p.kind, b_text), tone}});
  }
  for (const StatRow& row : kStatRows) {
    const double av = backtest_stat_value(a.tables, as, row.key);
    const double bv = backtest_stat_value(tables, as, row.key);
    auto cell_text = [&](double v) { return std::isfinite(v) ? format_number_as(v, row.format) : std::string(kDash); };
    SpecColour a_tone = ColourRole::text, b_tone = ColourRole::text;
    if (row.toned && std::isfinite(av) && std::isfinite(bv)) {
      if (av > bv) a_tone = ColourRole::up;
      if (bv > av) b_tone = ColourRole::up;
    }
    table.rows.push_back({{std::string(arabic ? row.ar : row.en), ColourRole::muted},
                          {cell_text(av), a_tone},
                          {cell_text(bv), b_tone}});
  }
  table.rows_in_table = table.rows.size();
  card.drawn = std::move(table);
  if (!a.errors.empty()) card.error = (arabic ? "أ: " : "A: ") + a.errors.front().message;
  return card;
}

EvaluatedComponent equity_card(std::string_view as, const ToolTableMap& tables, const CompareRun& a, bool arabic) {
  EvaluatedComponent card;
  card.id = "_compare_" + std::string(as) + "_equity";
  card.type = "compare";
  card.title = arabic ? "رأس المال: أ و ب" : "Equity: A and B";
  DrawnChart chart;
  chart.kind = "line";
  chart.x_is_time = true;
  chart.y_format = {NumberFormatKind::compact, 0};
  DrawnSeries sa{"equity", arabic ? "أ المثبّتة" : "A pinned", "A pinned", ColourRole::muted,
                 backtest_equity_points(a.tables, as), 0};
  DrawnSeries sb{"equity", arabic ? "ب الآن" : "B now", "B now", ColourRole::info,
                 backtest_equity_points(tables, as), 0};
  sa.points_total = sa.points.size();
  sb.points_total = sb.points.size();
  chart.series = {std::move(sa), std::move(sb)};
  card.drawn = std::move(chart);
  return card;
}

}  // namespace

boost::json::value rounded_block_number(double v) {
  if (!std::isfinite(v)) return nullptr;
  const double r = std::round(v * 10'000) / 10'000;
  if (!std::isfinite(r)) return nullptr;
  return r;
}

boost::json::value sweep_cell_json(const std::vector<double>& x, const std::vector<double>& y,
                                   const std::vector<double>& value, size_t row) {
  auto at = [row](const std::vector<double>& c) { return row < c.size() ? c[row] : kNaN; };
  return boost::json::object{{"x", rounded_block_number(at(x))},
                             {"y", rounded_block_number(at(y))},
                             {"value", rounded_block_number(at(value))}};
}

boost::json::value build_backtest_block(std::string_view as, const ToolTableMap& tables, const ParamValues& values) {
  boost::json::object block;
  const std::string prefix(as);
  block["backtest"] = prefix;
  if (const ToolTable* stats = table_named(tables, prefix + "_stats")) {
    boost::json::object s;
    for (size_t i = 0; i < stats->names.size(); ++i)
      if (stats->columns[i].is_numbers()) {
        const auto& c = stats->columns[i].numbers();
        s[stats->names[i]] = c.empty() ? boost::json::value(nullptr) : rounded_block_number(c.front());
      }
    block["stats"] = std::move(s);
  }
  for (const char* word : {"honesty", "convention", "rules", "engine"}) {
    const auto it = values.find(prefix + "_" + word);
    if (it != values.end())
      if (const auto* text = std::get_if<std::string>(&it->second)) block[word] = *text;
  }
  if (const ToolTable* sweep = table_named(tables, prefix + "_sweep")) {
    const auto* x = numbers_of(*sweep, "x");
    const auto* y = numbers_of(*sweep, "y");
    const auto* v = numbers_of(*sweep, "value");
    if (x && y && v) {
      std::optional<size_t> best, worst;
      for (size_t i = 0; i < v->size(); ++i) {
        const double d = (*v)[i];
        if (!std::isfinite(d)) continue;
        if (!best || std::strong_order(d, (*v)[*best]) >= 0) best = i;
        if (!worst || std::strong_order(d, (*v)[*worst]) < 0) worst = i;
      }
      block["sweep"] = boost::json::object{
          {"cells", static_cast<uint64_t>(sweep->rows)},
          {"best", best ? sweep_cell_json(*x, *y, *v, *best) : boost::json::value(nullptr)},
          {"worst", worst ? sweep_cell_json(*x, *y, *v, *worst) : boost::json::value(nullptr)}};
    }
  }
  if (const ToolTable* runs = table_named(tables, prefix + "_runs")) {
    const auto* ret = numbers_of(*runs, "ret");
    const ToolColumn* why = find_column(*runs, "why");
    if (ret && why) {
      const size_t n = runs->rows;
      std::vector<size_t> rows;
      for (const size_t r : {size_t{0}, n / 2, n - 1})
        if (n > 0 && (rows.empty() || rows.back() != r)) rows.push_back(r);
      boost::json::array samples;
      for (const size_t r : rows) {
        boost::json::value why_value = nullptr;
        if (!why->is_numbers() && r < why->size()) why_value = why->texts()[r];
        samples.push_back(boost::json::object{{"ret", rounded_block_number(r < ret->size() ? (*ret)[r] : kNaN)},
                                              {"why", std::move(why_value)}});
      }
      block["runs"] = boost::json::object{{"listed", static_cast<uint64_t>(n)}, {"samples", std::move(samples)}};
    }
  }
  return block;
}

std::string backtest_text_param(const ParamValues& values, std::string_view as, std::string_view name, bool arabic) {
  std::string key = std::string(as) + "_" + std::string(name);
  if (arabic) key += "_ar";
  const auto it = values.find(key);
  if (it == values.end()) return {};
  const auto* text = std::get_if<std::string>(&it->second);
  return text ? *text : std::string();
}

double backtest_stat_value(const ToolTableMap& tables, std::string_view as, std::string_view column) {
  const ToolTable* stats = table_named(tables, std::string(as) + "_stats");
  if (!stats) return kNaN;
  const ToolColumn* c = find_column(*stats, column);
  if (!c || !c->is_numbers() || c->numbers().empty()) return kNaN;
  return c->numbers().front();
}

std::vector<std::pair<double, double>> backtest_equity_points(const ToolTableMap& tables, std::string_view as) {
  const ToolTable* equity = table_named(tables, std::string(as) + "_equity");
  if (!equity) return {};
  const auto* t = numbers_of(*equity, "t");
  const auto* e = numbers_of(*equity, "equity");
  if (!t || !e) return {};
  std::vector<std::pair<double, double>> pairs;
  const size_t n = std::min(t->size(), e->size());
  pairs.reserve(n);
  for (size_t i = 0; i < n; ++i)
    if (std::isfinite((*t)[i]) && std::isfinite((*e)[i])) pairs.emplace_back((*t)[i], (*e)[i]);
  return thin_points(pairs, 800);
}

std::string param_text_for_compare(ParamKind kind, std::string_view text) {
  if (kind == ParamKind::range) {
    std::string out(text);
    for (char& c : out)
      if (c == ':') c = '-';
    return out;
  }
  if (kind == ParamKind::time_range) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::string(text);
    const auto a = read_decimal_setting(text.substr(0, colon));
    const auto b = read_decimal_setting(text.substr(colon + 1));
    if (!a || !b) return std::string(text);
    return minutes_text(*a) + "-" + minutes_text(*b);
  }
  return std::string(text);
}

void add_backtest_cards(const BacktestSpec& step, const ToolSpec& spec, const ToolTableMap& tables,
                        const ParamValues& values, const CompareRun* compare, const ParamTexts& texts,
                        bool arabic, EvaluatedTool& tool) {
  const std::string& as = step.as;
  const std::vector<SpecParam>& params = spec.params;
  if (compare) {
    EvaluatedComponent table = compare_table_card(as, params, tables, *compare, texts, arabic);
    EvaluatedComponent equity = equity_card(as, tables, *compare, arabic);
    LayoutNode row;
    row.kind = LayoutNode::Kind::row;
    row.children.push_back(leaf(table.id, 2));
    row.children.push_back(leaf(equity.id, 3));
    tool.layout = wrap_layout(std::move(tool.layout), 10, std::move(row), 4);
    tool.components.push_back(std::move(table));
    tool.components.push_back(std::move(equity));
  }
  EvaluatedComponent honesty;
  honesty.id = "_honesty_" + as;
  honesty.type = "honesty";
  const std::string honesty_text = backtest_text_param(values, as, "honesty", arabic);
  const std::string convention = backtest_text_param(values, as, "convention", arabic);
  honesty.drawn = DrawnText{honesty_text.empty() ? std::string() : honesty_text + "\n" + convention};
  for (const SpecParam& p : params) {
    if (p.kind == ParamKind::symbol || p.kind == ParamKind::date_range) continue;
    if (const std::string* text = text_for(texts, p.id)) honesty.settings.emplace_back(p.id, *text);
  }
  for (const ComputeError& error : tool.compute_errors) {
    if (error.step >= spec.compute.size()) continue;
    const auto* bt = std::get_if<BacktestStep>(&spec.compute[error.step]);
    if (bt && bt->spec && bt->spec->as == as) {
      honesty.error = error.message;
      break;
    }
  }
  tool.layout = wrap_layout(std::move(tool.layout), 14, leaf(honesty.id, 1), 1);
  tool.components.push_back(std::move(honesty));
}

}  // namespace kova::playground
