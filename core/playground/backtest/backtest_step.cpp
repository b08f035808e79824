#include "core/playground/backtest/backtest_step.h"

#include <algorithm>

namespace kova::playground {

namespace {

void add_table_once(std::vector<std::string>& table_names, std::string name) {
  if (std::find(table_names.begin(), table_names.end(), name) == table_names.end())
    table_names.push_back(std::move(name));
}

}  // namespace

std::optional<BacktestSpec> parse_backtest_step(SpecErrorList& /*errors*/, const JsonValue& step,
                                                std::string_view /*path*/,
                                                std::vector<std::string>& table_names,
                                                const std::vector<std::string>& /*defined_names*/) {
  if (!step.is_object()) return std::nullopt;
  const JsonObject& o = step.get_object();
  BacktestSpec spec;
  if (auto as = text_member(o, "as")) spec.as = *as;
  if (auto bars = text_member(o, "bars")) spec.bars = *bars;
  if (const JsonValue* f = find_member(o, "features"); f != nullptr && f->is_array())
    for (const JsonValue& item : f->get_array())
      if (item.is_string()) spec.features.emplace_back(json_text(item));
  if (const JsonValue* s = find_member(o, "sweep"); s != nullptr && s->is_object()) {
    const JsonValue* x = find_member(s->get_object(), "x");
    spec.has_sweep = x != nullptr && x->is_object();
  }
  if (const JsonValue* b = find_member(o, "breakdowns"); b != nullptr && b->is_array())
    for (const JsonValue& item : b->get_array())
      if (item.is_string() && (json_text(item) == "hour" || json_text(item) == "weekday" ||
                               json_text(item) == "month"))
        spec.breakdowns.emplace_back(json_text(item));
  for (const char* suffix : {"_equity", "_runs", "_marks", "_stats"})
    add_table_once(table_names, spec.as + suffix);
  if (spec.has_sweep) add_table_once(table_names, spec.as + "_sweep");
  for (const std::string& b : spec.breakdowns) add_table_once(table_names, spec.as + "_by_" + b);
  return spec;
}

std::array<std::string, 7> backtest_text_names(std::string_view as_view) {
  const std::string as(as_view);
  return {as + "_honesty",  as + "_honesty_ar", as + "_convention", as + "_convention_ar",
          as + "_rules",    as + "_rules_ar",   as + "_engine"};
}

std::vector<double> default_quantiles() { return {0.05, 0.5, 0.95}; }

}  // namespace kova::playground
