#include "core/tapeq/bars.h"

#include <algorithm>
#include <mutex>

#include "core/tapeq/print_record.h"
#include "core/tapeq/totals.h"

namespace kova::tapeq {

namespace {

TapeBar bar_of_slot(int64_t epoch, uint64_t start_us, const tape::FlowSlot& s) {
  TapeBar b;
  b.start_ms = tape::tape_ms_from_offset(epoch, start_us);
  for (size_t i = 0; i < 6; ++i) {
    b.premium[i] = static_cast<uint64_t>(s.premium[i]);
    b.size[i] = s.size[i];
  }
  b.prints = s.prints;
  return b;
}

bool summary_complete(const tape::TapeStore& store) {
  std::lock_guard lock(store.status_lock);
  return store.status.summary_cover.state == 1;
}

PaceAnswer pace_from(const WindowTotals& sum, uint32_t w) {
  PaceAnswer out;
  out.window_secs = w;
  uint64_t cents = 0;
  for (size_t i = 0; i < 6; ++i) {
    out.contracts += sum.size[i];
    cents += sum.premium[i];
  }
  out.prints = sum.prints;
  out.premium = static_cast<double>(cents) / 100.0;
  const double factor = 60.0 / w;
  out.prints_per_minute = static_cast<double>(sum.prints) * factor;
  out.premium_per_minute = factor * out.premium;
  return out;
}

std::pair<uint64_t, uint64_t> pace_window(const tape::TapeStore& store, uint32_t& w) {
  w = std::clamp<uint32_t>(w, 1, kMaxPaceSecs);
  const uint64_t end = tape_now_offset(store) + 1;
  const uint64_t span = uint64_t{w} * 1'000'000;
  return {end < span ? 0 : end - span, end};
}

}  // namespace

BarsAnswer tape_market_minute_bars(const tape::TapeStore& store) {
  BarsAnswer out;
  std::vector<tape::FlowSlot> market;
  for (const auto& t : tape::tape_all_tickers(store)) {
    auto lock = tape::lock_ticker(*t);
    const auto& d = t->data;
    const size_t n = std::min(d.minute_keys.size(), d.minute_slots.size());
    for (size_t i = 0; i < n; ++i) {
      const uint16_t m = d.minute_keys[i];
      if (market.size() <= m) market.resize(size_t{m} + 1);
      tape::FlowSlot& into = market[m];
      const tape::FlowSlot& s = d.minute_slots[i];
      for (size_t k = 0; k < 6; ++k) {
        into.size[k] = tape::add_saturating(into.size[k], s.size[k]);
        into.premium[k] = tape::add_wrapping(into.premium[k], s.premium[k]);
      }
      into.prints = tape::add_saturating(into.prints, s.prints);
    }
  }
  const int64_t epoch = store.epoch_us.load();
  for (size_t m = 0; m < market.size(); ++m) {
    const auto& s = market[m];
    if (s.prints == 0 && std::all_of(s.premium.begin(), s.premium.end(), [](int64_t p) { return p == 0; }))
      continue;
    out.bars.push_back(bar_of_slot(epoch, m * kMinuteUs, s));
  }
  out.coverage =
      tape::tape_window_coverage(store, "", 0, tape_now_offset(store) + 1, std::nullopt, false);
  out.as_of = tape_as_of(store);
  return out;
}

BarsAnswer tape_ticker_minute_bars(const tape::TapeStore& store, std::string_view ticker) {
  BarsAnswer out;
  out.as_of = tape_as_of(store);
  const uint64_t end = tape_now_offset(store) + 1;
  const auto entry = tape::tape_ticker_entry(store, ticker);
  if (!entry) {
    out.coverage = tape::tape_window_coverage(store, ticker, 0, end, std::nullopt, false);
    return out;
  }
  const int64_t epoch = store.epoch_us.load();
  tape::HeldSpan facts;
  bool has_snapshot = false;
  {
    auto lock = tape::lock_ticker(*entry);
    const auto& d = entry->data;
    const size_t n = std::min(d.minute_keys.size(), d.minute_slots.size());
    out.bars.reserve(n);
    for (size_t i = 0; i < n; ++i)
      out.bars.push_back(bar_of_slot(epoch, d.minute_keys[i] * kMinuteUs, d.minute_slots[i]));
    facts = tape::held_span_of(d);
    has_snapshot = d.summary_part.has_value();
  }
  const bool notes = has_snapshot && !summary_complete(store);
  out.coverage = tape::tape_window_coverage(store, ticker, 0, end, facts, notes);
  return out;
}

PaceAnswer tape_pace_all(const tape::TapeStore& store, uint32_t window_secs) {
  const auto [start, end] = pace_window(store, window_secs);
  WindowTotals sum;
  for (const auto& t : tape::tape_all_tickers(store)) {
    const WindowTotals w = ticker_totals_between(*t, start, end);
    for (size_t i = 0; i < 6; ++i) {
      sum.size[i] += w.size[i];
      sum.premium[i] += w.premium[i];
    }
    sum.prints += w.prints;
  }
  PaceAnswer out = pace_from(sum, window_secs);
  out.coverage = tape::tape_window_coverage(store, "", start, end, std::nullopt, false);
  out.as_of = tape_as_of(store);
  return out;
}

PaceAnswer tape_pace_for_ticker(const tape::TapeStore& store, std::string_view ticker,
                            uint32_t window_secs) {
  const auto [start, end] = pace_window(store, window_secs);
  const auto entry = tape::tape_ticker_entry(store, ticker);
  WindowTotals sum;
  std::optional<tape::HeldSpan> facts;
  if (entry) {
    sum = ticker_totals_between(*entry, start, end);
    facts = sum.facts;
  }
  PaceAnswer out = pace_from(sum, window_secs);
  out.coverage = tape::tape_window_coverage(store, ticker, start, end, facts, false);
  out.as_of = tape_as_of(store);
  return out;
}

std::optional<BarsAnswer> tape_second_bars(const tape::TapeStore& store, std::string_view ticker,
                                           uint32_t step) {
  const auto entry = tape::tape_ticker_entry(store, ticker);
  if (!entry) return std::nullopt;
  struct Copied {
    uint64_t start_s;
    tape::FlowSlot slot;
  };
  std::vector<Copied> copied;
  tape::HeldSpan facts;
  uint32_t width = 1;
  {
    auto lock = tape::lock_ticker(*entry);
    const auto& d = entry->data;
    if (!d.rings) return std::nullopt;
    const tape::AggregateRing& ring = step <= 4 ? d.rings->seconds : d.rings->five_seconds;
    width = ring.bucket_width_s;
    const int64_t n = ring.newest_bucket;
    const int64_t len = static_cast<int64_t>(ring.slots.size());
    if (n >= 0 && len > 0) {
      for (int64_t k = std::max<int64_t>(n - len + 1, 0); k <= n; ++k)
        copied.push_back({static_cast<uint64_t>(k) * width,
                          ring.slots[static_cast<size_t>(k % len)]});
    }
    facts = tape::held_span_of(d);
  }
  BarsAnswer out;
  out.step_secs = step <= 4 ? 1 : 5;
  const int64_t epoch = store.epoch_us.load();
  for (const auto& c : copied)
    if (c.slot.prints != 0) out.bars.push_back(bar_of_slot(epoch, c.start_s * 1'000'000, c.slot));
  const uint64_t from = copied.empty() ? 0 : copied.front().start_s * 1'000'000;
  out.coverage =
      tape::tape_window_coverage(store, ticker, from, tape_now_offset(store) + 1, facts, false);
  out.as_of = tape_as_of(store);
  return out;
}

}  // namespace kova::tapeq
