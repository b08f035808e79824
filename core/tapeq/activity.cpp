#include "core/tapeq/activity.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_map>

#include "core/tape/tape_scan.h"
#include "core/tapeq/print_record.h"
#include "core/tapeq/totals.h"

namespace kova::tapeq {

namespace {

double usd_of(const std::array<uint64_t, 6>& cents) {
  uint64_t sum = 0;
  for (uint64_t c : cents) sum += c;
  return static_cast<double>(sum) / 100.0;
}

bool activity_before(const ActivityRow& x, const ActivityRow& y) {
  const int64_t a = std::bit_cast<int64_t>(x.total_premium_usd);
  const int64_t b = std::bit_cast<int64_t>(y.total_premium_usd);
  // IEEE total order as integers.
  const int64_t ka = a ^ static_cast<int64_t>(static_cast<uint64_t>(a >> 63) >> 1);
  const int64_t kb = b ^ static_cast<int64_t>(static_cast<uint64_t>(b >> 63) >> 1);
  if (ka != kb) return ka > kb;
  if (*x.ticker != *y.ticker) return *x.ticker < *y.ticker;
  if (x.contract.has_value() != y.contract.has_value()) return !x.contract.has_value();
  return x.contract && *x.contract < *y.contract;
}

}  // namespace

ActivityRow activity_row_from_contract(int64_t epoch_us,
                                       const std::shared_ptr<const std::string>& ticker,
                                       const ContractActivity& sums) {
  ActivityRow r;
  r.contract = tape::scan_contract_symbol(*ticker, sums.key, true);
  r.ticker = ticker;
  r.sizes = sums.sizes;
  r.premiums = sums.premiums;
  r.prints = sums.prints;
  r.total_premium_usd = usd_of(sums.premiums);
  r.last_print_ms = tape::tape_ms_from_offset(epoch_us, sums.last_us);
  return r;
}

ActivityAnswer tape_market_totals(const tape::TapeStore& store, std::string_view ticker,
                                  uint32_t secs, uint64_t n) {
  ActivityAnswer out;
  out.as_of = tape_as_of(store);
  const int64_t epoch = store.epoch_us.load();
  const uint64_t newest = tape_now_offset(store);
  const uint64_t span = uint64_t{secs} * 1'000'000;
  uint64_t start = newest + 1 < span ? 0 : newest + 1 - span;

  if (!ticker.empty()) {
    if (const auto entry = tape::tape_ticker_entry(store, ticker)) {
      tape::ChunkRange range;
      tape::HeldSpan facts;
      {
        auto lock = tape::lock_ticker(*entry);
        const auto& d = entry->data;
        range = tape::chunk_rows_between(d, start, UINT64_MAX);
        facts = tape::held_span_of(d);
      }
      static const tape::ContractKeys kNoKeys;
      const auto& keys = range.contract_keys ? *range.contract_keys : kNoKeys;
      std::unordered_map<uint32_t, ContractActivity> sums;
      for_rows_between(range.chunks, start, newest + 1, [&](const tape::TapeChunk& c, size_t r) {
        const uint32_t ci = c.contract_index[r];
        ContractActivity& a = sums[ci];
        a.key = ci < keys.size() ? keys[ci] : 0;
        const unsigned slot = (tape::contract_is_put(a.key) ? 3 : 0) + row_side(c.words[r]);
        a.sizes[slot] += c.size[r];
        a.premiums[slot] += static_cast<uint64_t>(tape::row_premium(c, r));
        ++a.prints;
        a.last_us = std::max(a.last_us, tape::row_time_us(c, r));
      });
      for (const auto& [ci, a] : sums)
        out.rows.push_back(activity_row_from_contract(epoch, entry->name, a));
      out.coverage = tape::tape_window_coverage(store, ticker, start, newest + 1, facts, true);
    } else {
      out.coverage = tape::tape_window_coverage(store, ticker, start, newest + 1, std::nullopt, true);
    }
  } else {
    const uint64_t minute = start / kMinuteUs;
    const bool by_minutes = start > kMinuteUs - 1;
    for (const auto& t : tape::tape_all_tickers(store)) {
      ActivityRow row;
      row.ticker = t->name;
      uint64_t last = 0;
      {
        auto lock = tape::lock_ticker(*t);
        const auto& d = t->data;
        if (by_minutes) {
          WindowTotals sums;
          add_minute_slots(d, minute, 65'535, sums);
          row.sizes = sums.size;
          row.premiums = sums.premium;
          row.prints = sums.prints;
        } else {
          row.sizes = d.size_by_right_side;
          row.premiums = d.premium_by_right_side;
          row.prints = d.print_count;
        }
        last = d.newest_us;
      }
      if (row.prints == 0) continue;
      row.total_premium_usd = usd_of(row.premiums);
      row.last_print_ms = tape::tape_ms_from_offset(epoch, last);
      out.rows.push_back(std::move(row));
    }
    start = by_minutes ? minute * kMinuteUs : 0;
    out.coverage = tape::tape_window_coverage(store, "", start, newest + 1, std::nullopt, false);
  }
  std::sort(out.rows.begin(), out.rows.end(), activity_before);
  out.row_count = out.rows.size();
  const uint64_t keep = std::max<uint64_t>(n, 1);
  if (out.rows.size() > keep) out.rows.resize(keep);
  out.window_from_ms = tape::tape_ms_from_offset(epoch, start);
  out.window_to_ms = tape::tape_ms_from_offset(epoch, std::min(newest, tape::kOffsetCap - 1) + 1);
  return out;
}

}  // namespace kova::tapeq
