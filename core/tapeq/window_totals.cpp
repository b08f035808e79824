#include "core/tapeq/window_totals.h"

#include <algorithm>
#include <limits>

#include "core/tapeq/grid.h"
#include "core/tapeq/print_record.h"
#include "core/tapeq/totals.h"

namespace kova::tapeq {

namespace {

template <class Answer>
void copy_sums(Answer& out, const WindowTotals& w) {
  out.size = w.size;
  out.premium = w.premium;
  out.prints = w.prints;
  out.exact = w.exact;
}

// ms → offset before the 2^37 cap (0 when negative).
uint64_t uncapped_offset(int64_t epoch_us, int64_t ms) {
  int64_t us;
  if (__builtin_mul_overflow(ms, 1000, &us)) us = ms < 0 ? INT64_MIN : INT64_MAX;
  int64_t r;
  if (__builtin_sub_overflow(us, epoch_us, &r)) r = epoch_us < 0 ? INT64_MAX : INT64_MIN;
  return r > 0 ? static_cast<uint64_t>(r) : 0;
}

}  // namespace

TickerTotalsAnswer tape_ticker_totals(const tape::TapeStore& store, std::string_view ticker,
                                      const local::TapeWindow& window) {
  TickerTotalsAnswer out;
  out.as_of = tape_as_of(store);
  const int64_t epoch = store.epoch_us.load();
  const auto [start, end] = tape_window_offsets(store, window);
  out.window_from_ms = tape::tape_ms_from_offset(epoch, start);
  out.window_to_ms = tape::tape_ms_from_offset(epoch, end);
  const auto entry = tape::tape_ticker_entry(store, ticker);
  if (!entry) {
    out.coverage = tape::tape_window_coverage(store, ticker, start, end, std::nullopt, false);
    return out;
  }
  const WindowTotals w = ticker_totals_between(*entry, start, end);
  copy_sums(out, w);
  out.contracts = w.contract_count;
  if (std::holds_alternative<local::WindowDay>(window)) {
    auto lock = tape::lock_ticker(*entry);
    for (const auto& [day, t] : entry->data.expiries) {
      ExpiryTotalsRow row;
      row.expiry = expiry_text(day);
      row.size = t.size;
      row.premium = t.premium;
      row.prints = t.prints;
      out.expiries.push_back(std::move(row));
    }
  }
  out.coverage = tape::tape_window_coverage(store, ticker, start, end, w.facts, false);
  return out;
}

WindowTotalsAnswer tape_window_totals(const tape::TapeStore& store, std::string_view ticker,
                                      int64_t from_ms, int64_t to_ms) {
  WindowTotalsAnswer out;
  out.as_of = tape_as_of(store);
  const int64_t epoch = store.epoch_us.load();
  const uint64_t from = tape::tape_offset_from_ms(epoch, from_ms);
  const uint64_t to = std::min(std::min(uncapped_offset(epoch, to_ms), tape_now_offset(store) + 1),
                               tape::kOffsetCap);
  out.window_from_ms = tape::tape_ms_from_offset(epoch, from);
  out.window_to_ms = tape::tape_ms_from_offset(epoch, to);
  std::optional<tape::HeldSpan> facts;
  if (const auto entry = tape::tape_ticker_entry(store, ticker)) {
    const WindowTotals w = ticker_totals_between(*entry, from, std::max(from, to));
    copy_sums(out, w);
    facts = w.facts;
  }
  out.coverage = tape::tape_window_coverage(store, ticker, from, to, facts, false);
  return out;
}

MinuteTotalsAnswer tape_minute_totals(const tape::TapeStore& store, std::string_view ticker,
                                      int64_t from_ms, int64_t to_ms) {
  MinuteTotalsAnswer out;
  out.as_of = tape_as_of(store);
  const int64_t epoch = store.epoch_us.load();
  auto up = [](uint64_t us) { return (us + kMinuteUs - 1) / kMinuteUs; };
  const uint64_t m0 = up(tape::tape_offset_from_ms(epoch, from_ms));
  const uint64_t m1 = up(tape::tape_offset_from_ms(epoch, to_ms));
  std::optional<tape::HeldSpan> facts;
  if (const auto entry = tape::tape_ticker_entry(store, ticker)) {
    auto lock = tape::lock_ticker(*entry);
    const auto& d = entry->data;
    WindowTotals sums;
    add_minute_slots(d, m0, m1, sums);
    copy_sums(out, sums);
    facts = tape::held_span_of(d);
  }
  out.window_from_ms = tape::tape_ms_from_offset(epoch, m0 * kMinuteUs);
  out.window_to_ms = tape::tape_ms_from_offset(epoch, m1 * kMinuteUs);
  out.coverage =
      tape::tape_window_coverage(store, ticker, m0 * kMinuteUs, m1 * kMinuteUs, facts, false);
  return out;
}

}  // namespace kova::tapeq
