// The Playground spec reader: a typical 3 KB spec, a 32 KB spec full of
// expressions, and the outside-reference walk over 32 KB.

#include <benchmark/benchmark.h>

#include <string>

#include "core/json/json.h"
#include "core/playground/tooldoc/outside_refs.h"
#include "core/playground/tooldoc/tool_doc.h"

namespace {

using kova::playground::JsonValue;

// 8 parameters, 8 sources, 12 steps, 8 components: about 3 KB.
std::string typical_spec_text() {
  return R"J({"v": 1, "title": {"en": "SPX board", "ar": "لوحة"}, "icon": "bolt",
  "params": {"sym": {"type": "symbol", "default": "SPX"}, "days": {"type": "date_range", "days": 30},
    "pick": {"type": "dropdown", "options": ["a", "b", "c"]}, "len": {"type": "slider", "min": 5, "max": 50, "default": 20},
    "flag": {"type": "toggle"}, "band": {"type": "range", "default": [20, 80]},
    "hours": {"type": "time_range", "default": ["10:00", "15:30"]}, "lev": {"type": "slider", "min": 1, "max": 3}},
  "data": {"px": {"source": "quote", "symbol": "$sym"}, "bars": {"source": "bars", "symbol": "$sym", "step": "5m"},
    "lv": {"source": "levels", "symbol": "$sym"}, "fl": {"source": "flow", "symbol": "$sym", "minutes": 120},
    "st": {"source": "strikes", "symbol": "$sym", "strikes": 20}, "gk": {"source": "greeks", "symbol": "$sym"},
    "vol": {"source": "iv", "symbol": "$sym"}, "bt": {"source": "backtest", "dataset": "bars", "symbol": "SPX", "from": "$days.from"}},
  "compute": [
    {"op": "column", "table": "bars", "name": "ma", "expr": "sma(close, $len)"},
    {"op": "column", "table": "bars", "name": "ret", "expr": "pct_change(close)"},
    {"op": "filter", "table": "bars", "as": "up", "where": "close > ma && time_of_day(t) >= $hours.from"},
    {"op": "tail", "table": "bars", "as": "recent", "n": 50},
    {"op": "resample", "table": "bars", "as": "hourly", "every": "1h", "agg": {"close": "last", "volume": "sum"}},
    {"op": "group", "table": "fl", "as": "tod", "by": "time_of_day", "minutes": 30, "agg": {"net": "sum"}},
    {"op": "join", "left": "bars", "right": "fl", "as": "joined"},
    {"op": "select", "table": "joined", "as": "slim", "columns": ["t", "close", "net"]},
    {"op": "scalar", "name": "last_px", "expr": "last(px.price)"},
    {"op": "scalar", "name": "wall", "expr": "last(lv.call_wall) - $last_px"},
    {"op": "range", "as": "grid", "from": "=last(bars.close) * 0.9", "to": "last(bars.close) * 1.1", "n": 50},
    {"op": "quantiles", "table": "bars", "as": "q", "y": "ret"}],
  "components": [
    {"id": "c_sym", "type": "symbol", "param": "sym"},
    {"id": "tiles", "type": "tiles", "items": [{"label": "Last", "value": "last(px.price)", "format": "0.00", "color": "sign"},
      {"label": "Wall", "value": "$wall", "sub": "last(lv.put_wall)"}]},
    {"id": "stat", "type": "stat", "label": "Net", "value": "sum(fl.net)", "format": "$compact"},
    {"id": "tbl", "type": "table", "table": "recent", "columns": ["t", {"col": "close", "format": "0.00", "color": {"if": "close > ma", "then": "up", "else": "down"}}]},
    {"id": "lad", "type": "ladder", "table": "st", "levels": [{"value": "last(lv.call_wall)", "label": "Call wall"}]},
    {"id": "gauge", "type": "gauge", "value": "last(vol.iv_rank)", "min": 0, "max": 100, "zones": [{"to": 30, "color": "up"}, {"color": "down"}]},
    {"id": "note", "type": "text", "text": "Close {{last(bars.close)|0.00}} ({{$market_words}})"},
    {"id": "c_len", "type": "slider", "param": "len"}]})J";
}

// Just under 32 KB: tiles whose values, subs and colour rules are expressions.
std::string expression_spec_text() {
  const std::string tile =
      R"J({"label": "T", "value": "last(bars.close) * 2 + mean(bars.open) - corr(bars.close, bars.open) / max(bars.high)", )J"
      R"J("sub": "last(bars.close) - first(bars.close)", "color": {"if": "last(bars.close) > last(bars.open)", "then": "up", "else": "down"}})J";
  std::string out = R"({"v": 1, "title": "E", "data": {"bars": {"source": "bars", "symbol": "SPX"}}, "components": [)";
  // Up to 16 components of up to 8 tiles, as many as fit in 32,768 bytes.
  for (int c = 0; c < 16; ++c) {
    const std::string head = (c > 0 ? "," : "") + std::string(R"({"id": "t)") + std::to_string(c) +
                             R"(", "type": "tiles", "items": [)";
    if (out.size() + head.size() + tile.size() + 6 > 32768) break;
    out += head;
    for (int k = 0; k < 8 && out.size() + tile.size() + 6 <= 32768; ++k) out += (k > 0 ? "," : "") + tile;
    out += "]}";
  }
  return out + "]}";
}

JsonValue value_of(const std::string& text) { return *kova::json::parse_strict(text); }

void BM_SpecTypicalFromText(benchmark::State& state) {
  const std::string text = typical_spec_text();
  for (auto _ : state) {
    auto spec = kova::playground::parse_tool_spec_text(text);
    if (!spec) state.SkipWithError(spec.error()[0].message.c_str());
    benchmark::DoNotOptimize(spec);
  }
  state.counters["bytes"] = static_cast<double>(kova::json::write(value_of(text)).size());
}
BENCHMARK(BM_SpecTypicalFromText)->Unit(benchmark::kMicrosecond);

void BM_SpecTypicalFromValue(benchmark::State& state) {
  const JsonValue doc = value_of(typical_spec_text());
  for (auto _ : state) {
    auto spec = kova::playground::parse_tool_spec(doc);
    if (!spec) state.SkipWithError(spec.error()[0].message.c_str());
    benchmark::DoNotOptimize(spec);
  }
}
BENCHMARK(BM_SpecTypicalFromValue)->Unit(benchmark::kMicrosecond);

void BM_SpecFullOfExpressions(benchmark::State& state) {
  const std::string text = expression_spec_text();
  const JsonValue doc = value_of(text);
  for (auto _ : state) {
    auto spec = kova::playground::parse_tool_spec(doc);
    if (!spec) state.SkipWithError(spec.error()[0].message.c_str());
    benchmark::DoNotOptimize(spec);
  }
  state.counters["bytes"] = static_cast<double>(kova::json::write(doc).size());
}
BENCHMARK(BM_SpecFullOfExpressions)->Unit(benchmark::kMicrosecond);

void BM_SpecOutsideReferenceWalk(benchmark::State& state) {
  const JsonValue doc = value_of(expression_spec_text());
  for (auto _ : state) {
    kova::playground::SpecErrorList errors;
    kova::playground::refuse_outside_references(doc, "", errors);
    benchmark::DoNotOptimize(errors);
  }
}
BENCHMARK(BM_SpecOutsideReferenceWalk)->Unit(benchmark::kMicrosecond);

}  // namespace
