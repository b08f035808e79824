#include "core/tapeq/feed_status.h"

#include <algorithm>
#include <numeric>

#include "core/live/live_command.h"
#include "core/local/local_answer.h"
#include "core/tapeq/activity.h"
#include "core/tapeq/print_record.h"
#include "core/tapeq/window_totals.h"

namespace kova::tapeq {

namespace {

constexpr int64_t kFeedDayMs = 86'400'000;
constexpr int64_t kFeedReferenceMs = 900'000;

// Coverage of the last day; when it reports a watched-since time inside it,
// again from that time.
tape::TapeCoverage feed_day_coverage(const tape::TapeStore& store, std::string_view ticker,
                                     int64_t newest_ms) {
  tape::TapeCoverage c = tape::tape_ticker_coverage(store, ticker, newest_ms - kFeedDayMs, newest_ms);
  if (c.since) c = tape::tape_ticker_coverage(store, ticker, *c.since, newest_ms);
  return c;
}

}  // namespace

FeedLiveFigures feed_live_figures(const live::StreamState& state, std::vector<std::string> wanted,
                                  bool replay_active) {
  FeedLiveFigures f;
  f.hello_seen = state.hello_seen;
  f.limits_held = state.limits_held;
  f.wildcard_min_premium = state.limits_held ? state.limits.wildcard_min_premium : 0;
  f.full_tape = state.limits.full_tape;
  f.core_streams = state.core_streams.size();
  f.wanted = std::move(wanted);
  f.replay_active = replay_active;
  return f;
}

std::string feed_status_root(std::string_view symbol) {
  if (symbol == "SPX") return "SPXW";
  if (symbol == "NDX") return "NDXP";
  if (symbol == "RUT") return "RUTW";
  return std::string(symbol);
}

FeedStatusAnswer feed_status_answer(const FeedLiveFigures& live, const tape::TapeHandle& handle,
                                    std::string_view symbol) {
  FeedStatusAnswer a;
  a.root = feed_status_root(symbol);
  a.core_streams = live.core_streams;
  if (live.replay_active) {
    a.hello_seen = a.limits_held = a.full_tape = true;
  } else {
    a.hello_seen = live.hello_seen;
    a.limits_held = live.limits_held;
    a.full_tape = live.full_tape;
    a.wildcard_min_premium = live.limits_held ? live.wildcard_min_premium : 0;
  }
  if (!handle.started || !handle.store) return a;
  a.tape_ready = true;
  const tape::TapeStore& store = *handle.store;
  a.tape = tape_status(store);
  if (handle.queue) {
    a.lost_count = handle.queue->lost_count.load();
    a.backlog_bytes = handle.queue->backlog_bytes.load();
  }
  const auto as_of = tape_as_of(store);
  if (!as_of || a.tape.prints_counted_today + a.tape.prints_held + a.tape.prints_summarised == 0)
    return a;
  const int64_t newest = *as_of;
  a.coverage_24h = feed_day_coverage(store, "", newest);

  std::vector<std::string> list = live.wanted;
  const auto listed = [&list](std::string_view t) {
    return std::find(list.begin(), list.end(), t) != list.end();
  };
  if (!a.root.empty() && !listed(a.root)) list.insert(list.begin(), a.root);
  for (const auto& row : tape_market_totals(store, "", UINT32_MAX, 8).rows) {
    if (!row.ticker) continue;
    const std::string& t = *row.ticker;
    if (t != a.root && !listed(t)) list.push_back(t);
  }
  if (list.size() > kFeedStatusTickers) list.resize(kFeedStatusTickers);
  for (auto& t : list) {
    FeedStatusTicker row;
    const TickerTotalsAnswer totals = tape_ticker_totals(store, t, local::WindowDay{});
    row.count = totals.prints;
    const uint64_t cents = std::accumulate(totals.premium.begin(), totals.premium.end(), uint64_t{0});
    row.premium = static_cast<double>(cents) / 100.0;
    row.coverage = feed_day_coverage(store, t, newest);
    row.wanted = std::find(live.wanted.begin(), live.wanted.end(), t) != live.wanted.end();
    row.ticker = std::move(t);
    a.tickers.push_back(std::move(row));
  }
  if (!a.root.empty())
    a.reference = tape_reference_level(store, a.root, newest - kFeedReferenceMs, newest + 1);
  auto events = tape::tape_events_since(store, 0);
  std::reverse(events.begin(), events.end());
  if (events.size() > kFeedStatusEvents) events.resize(kFeedStatusEvents);
  a.events = std::move(events);
  return a;
}

void register_feed_status_kind(local::LocalAnswerer& answerer, std::function<FeedLiveFigures()> live,
                               std::function<tape::TapeHandle()> current_tape) {
  answerer.register_device_kind(
      "status", [live = std::move(live), current_tape = std::move(current_tape)](
                    const local::LocalRequest& r) {
        const FeedLiveFigures figures = live ? live() : FeedLiveFigures{};
        const tape::TapeHandle handle = current_tape ? current_tape() : tape::TapeHandle{};
        return local::LocalAnswer::of(
            feed_status_answer(figures, handle, r.args.get("symbol").value_or(std::string_view{})));
      });
}

}  // namespace kova::tapeq
