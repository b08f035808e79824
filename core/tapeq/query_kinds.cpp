#include "core/tapeq/query_kinds.h"

#include <algorithm>

#include "core/local/local_answer.h"
#include "core/tapeq/activity.h"
#include "core/tapeq/bars.h"
#include "core/tapeq/grid.h"
#include "core/tapeq/prints.h"
#include "core/tapeq/reference.h"
#include "core/tapeq/series.h"
#include "core/tapeq/status.h"
#include "core/tapeq/totals.h"
#include "core/tapeq/window_totals.h"

namespace kova::tapeq {

namespace {

uint32_t seconds_arg(const local::CoreArgs& args, std::string_view key, int64_t fallback) {
  const int64_t v = local::int_arg_or(args, key, fallback);
  return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, UINT32_MAX));
}

uint64_t limit_arg(const local::CoreArgs& args, int64_t fallback) {
  const int64_t n = local::int_arg_or(args, "n", fallback);
  return n > 0 ? static_cast<uint64_t>(n) : 0;
}

std::optional<int64_t> optional_int_arg(const local::CoreArgs& args, std::string_view key) {
  if (!args.get(key)) return std::nullopt;
  constexpr int64_t kUnread = INT64_MIN;
  const int64_t v = local::int_arg_or(args, key, kUnread);
  if (v == kUnread) return std::nullopt;
  return v;
}

}  // namespace

void register_tape_query_kinds(local::LocalAnswerer& answerer) {
  using local::LocalAnswer;
  using local::TapeRequest;
  answerer.register_tape_kind("top_prints", [](const TapeRequest& r) {
    const auto& a = r.request.args;
    return LocalAnswer::of(tape_top_prints(r.tape, r.symbol, local::float_arg_or_zero(a, "min"),
                                           optional_int_arg(a, "since"), limit_arg(a, 50)));
  });
  answerer.register_tape_kind("by_contract", [](const TapeRequest& r) {
    const auto& a = r.request.args;
    return LocalAnswer::of(tape_by_contract(r.tape, r.symbol,
                                            local::parse_contract_order(a.get("order")),
                                            limit_arg(a, 100)));
  });
  answerer.register_tape_kind("prints", [](const TapeRequest& r) -> LocalAnswer {
    auto q = local::prints_query_from_args(r.request.args, tape_as_of(r.tape));
    if (!q) return LocalAnswer::fail(q.error());
    return LocalAnswer::of(tape_prints_between(r.tape, r.symbol, q->from_ms, q->to_ms, q->filter));
  });
  answerer.register_tape_kind("reference", [](const TapeRequest& r) {
    const auto& a = r.request.args;
    return LocalAnswer::of(tape_reference_level(r.tape, r.symbol, local::int_arg_or(a, "from", 0),
                                                local::int_arg_or(a, "to", local::kFarFutureMs)));
  });
  answerer.register_tape_kind("minute_bars", [](const TapeRequest& r) {
    return LocalAnswer::of(r.symbol.empty() ? tape_market_minute_bars(r.tape)
                                            : tape_ticker_minute_bars(r.tape, r.symbol));
  });
  answerer.register_tape_kind("pace", [](const TapeRequest& r) {
    const uint32_t win = seconds_arg(r.request.args, "win", 300);
    return LocalAnswer::of(r.symbol.empty() ? tape_pace_all(r.tape, win)
                                            : tape_pace_for_ticker(r.tape, r.symbol, win));
  });
  answerer.register_tape_kind("second_bars", [](const TapeRequest& r) -> LocalAnswer {
    auto bars = tape_second_bars(r.tape, r.symbol, seconds_arg(r.request.args, "step", 1));
    if (!bars) return LocalAnswer::of(std::optional<BarsAnswer>{});
    return LocalAnswer::of(std::move(bars));
  });
  answerer.register_tape_kind("strike_grid", [](const TapeRequest& r) {
    return LocalAnswer::of(
        tape_strike_grid(r.tape, r.symbol, local::window_from_args(r.request.args), r.metric));
  });
  answerer.register_tape_kind("strike_grid_at", [](const TapeRequest& r) {
    return LocalAnswer::of(
        tape_strike_grid_at(r.tape, r.symbol, r.metric, optional_int_arg(r.request.args, "at")));
  });
  answerer.register_tape_kind("contract_series", [](const TapeRequest& r) -> LocalAnswer {
    const auto& a = r.request.args;
    const auto key = local::contract_key_from_args(a);
    if (!key) return LocalAnswer::fail("The request names no contract.");
    return LocalAnswer::of(tape_contract_series(r.tape, r.symbol, *key, seconds_arg(a, "step", 60),
                                                local::int_arg_or(a, "from", 0),
                                                local::int_arg_or(a, "to", local::kFarFutureMs)));
  });
  answerer.register_tape_kind("activity", [](const TapeRequest& r) {
    const auto& a = r.request.args;
    return LocalAnswer::of(
        tape_market_totals(r.tape, r.symbol, seconds_arg(a, "secs", 300), limit_arg(a, 100)));
  });
  answerer.register_tape_kind("market_totals", [](const TapeRequest& r) {
    return LocalAnswer::of(tape_market_totals(r.tape, "", UINT32_MAX, UINT64_MAX));
  });
  answerer.register_tape_kind("unusual", [](const TapeRequest& r) {
    return LocalAnswer::of(tape_unusual_prints(r.tape, r.symbol, limit_arg(r.request.args, 100)));
  });
  answerer.register_tape_kind("events", [](const TapeRequest& r) {
    const int64_t after = local::int_arg_or(r.request.args, "after", 0);
    return LocalAnswer::of(tape::tape_events_since(r.tape, after > 0 ? static_cast<uint64_t>(after) : 0));
  });
  answerer.register_tape_kind("ticker_totals", [](const TapeRequest& r) {
    return LocalAnswer::of(
        tape_ticker_totals(r.tape, r.symbol, local::window_from_args(r.request.args)));
  });
  answerer.register_tape_kind("window_totals", [](const TapeRequest& r) {
    const auto& a = r.request.args;
    return LocalAnswer::of(tape_window_totals(r.tape, r.symbol, local::int_arg_or(a, "from", 0),
                                              local::int_arg_or(a, "to", local::kFarFutureMs)));
  });
  answerer.register_tape_kind("minute_totals", [](const TapeRequest& r) {
    const auto& a = r.request.args;
    return LocalAnswer::of(tape_minute_totals(r.tape, r.symbol, local::int_arg_or(a, "from", 0),
                                              local::int_arg_or(a, "to", local::kFarFutureMs)));
  });
}

}  // namespace kova::tapeq
