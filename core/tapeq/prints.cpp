#include "core/tapeq/prints.h"

#include <algorithm>
#include <deque>

namespace kova::tapeq {

namespace {

struct RankedPrint {
  tape::OptionPrint print;
  uint64_t key = 0;
  uint32_t ticker = 0;  // position in the walked list
};

bool ranks_before(const RankedPrint& x, const RankedPrint& y) {
  if (x.print.premium != y.print.premium) return x.print.premium > y.print.premium;
  const uint64_t tx = tape::print_time_key(x.print), ty = tape::print_time_key(y.print);
  if (tx != ty) return tx < ty;
  if (x.print.trade_sequence != y.print.trade_sequence)
    return x.print.trade_sequence < y.print.trade_sequence;
  if (x.print.contract_index != y.print.contract_index)
    return x.print.contract_index < y.print.contract_index;
  return x.ticker < y.ticker;
}

void offer_ranked(std::vector<RankedPrint>& list, size_t limit, RankedPrint p) {
  if (list.size() >= limit && !ranks_before(p, list.back())) return;
  list.insert(std::upper_bound(list.begin(), list.end(), p, ranks_before), std::move(p));
  if (list.size() > limit) list.pop_back();
}

uint64_t key_at(const tape::SharedContractKeys& keys, uint32_t index) {
  return keys && index < keys->size() ? (*keys)[index] : 0;
}

}  // namespace

TopPrints tape_top_prints(const tape::TapeStore& store, std::string_view ticker,
                          double min_premium_dollars, std::optional<int64_t> since_ms,
                          uint64_t limit) {
  TopPrints out;
  limit = std::clamp<uint64_t>(limit, 1, kMaxTopPrints);
  const int64_t epoch = store.epoch_us.load();
  const uint64_t s = since_ms ? tape::tape_offset_from_ms(epoch, *since_ms) : 0;
  const uint64_t now = tape_now_offset(store);
  const int64_t min_cents = cents_from_dollars(min_premium_dollars);

  std::vector<tape::SharedTicker> entries;
  if (ticker.empty()) {
    entries = tape::tape_all_tickers(store);
  } else if (auto t = tape::tape_ticker_entry(store, ticker)) {
    entries.push_back(std::move(t));
  }
  std::vector<RankedPrint> ranked;
  std::vector<tape::SharedContractKeys> keys(entries.size());
  std::optional<tape::HeldSpan> facts;
  for (uint32_t ti = 0; ti < entries.size(); ++ti) {
    const tape::TickerTape& t = *entries[ti];
    std::vector<tape::OptionPrint> top;
    tape::ChunkRange range;
    bool fast = false;
    {
      auto lock = tape::lock_ticker(t);
      const tape::TickerData& d = t.data;
      keys[ti] = d.contract_keys;
      d.contract_keys_lent = true;
      if (!ticker.empty()) {
        facts = tape::held_span_of(d);
      }
      fast = min_cents <= 0 && min_premium_dollars <= 0 && limit <= 32 &&
             (!since_ms || s <= d.first_us);
      if (fast) {
        top = d.top_prints;
        out.matched += d.print_count;
      } else {
        range = tape::chunk_rows_between(d, s, UINT64_MAX);
      }
    }
    if (fast) {
      for (const auto& p : top) offer_ranked(ranked, limit, {p, key_at(keys[ti], p.contract_index), ti});
      continue;
    }
    const uint64_t hi = now == UINT64_MAX ? now : now + 1;
    for_rows_between(range.chunks, s, hi, [&](const tape::TapeChunk& c, size_t r) {
      const int64_t premium = tape::row_premium(c, r);
      if (premium < min_cents) return;
      ++out.matched;
      if (ranked.size() >= limit && premium < ranked.back().print.premium) return;
      const tape::OptionPrint p = tape::decode_row(c, r);
      offer_ranked(ranked, limit, {p, key_at(range.contract_keys, p.contract_index), ti});
    });
  }
  out.prints.reserve(ranked.size());
  for (const auto& r : ranked)
    out.prints.push_back(print_record_from_row(store, entries[r.ticker]->name, r.key, r.print));
  out.coverage = tape::tape_window_coverage(store, ticker, s, now + 1, facts, false);
  out.as_of = tape_as_of(store);
  return out;
}

PrintsAnswer tape_prints_between(const tape::TapeStore& store, std::string_view ticker,
                                 int64_t from_ms, int64_t to_ms,
                                 const local::PrintsFilter& filter) {
  PrintsAnswer out;
  out.as_of = tape_as_of(store);
  const int64_t epoch = store.epoch_us.load();
  const uint64_t from = tape::tape_offset_from_ms(epoch, from_ms);
  const uint64_t to = tape::tape_offset_from_ms(epoch, to_ms);
  const tape::SharedTicker entry = tape::tape_ticker_entry(store, ticker);
  if (!entry) {
    out.coverage = tape::tape_window_coverage(store, ticker, from, to, std::nullopt, true);
    return out;
  }
  tape::ChunkRange range;
  tape::HeldSpan facts;
  std::optional<uint32_t> contract_index;
  bool no_match = false;
  {
    auto lock = tape::lock_ticker(*entry);
    const tape::TickerData& d = entry->data;
    range = tape::chunk_rows_between(d, from, to);
    if (filter.contract) {
      contract_index = d.contract_map.find(*filter.contract);
      no_match = !contract_index;
    }
    facts = tape::held_span_of(d);
  }
  if (!no_match) {
    static const tape::ContractKeys kNoKeys;
    const tape::ContractKeys& keys = range.contract_keys ? *range.contract_keys : kNoKeys;
    const int64_t min_cents = cents_from_dollars(filter.min);
    const uint64_t limit = filter.n == 0 ? 2000 : std::min<uint64_t>(filter.n, 50'000);
    const uint64_t least_size = filter.size > 0 ? static_cast<uint64_t>(filter.size) : 0;
    // Kept rows are remembered by position and decoded once the walk is done.
    std::deque<std::pair<const tape::TapeChunk*, size_t>> kept;
    // The contract's key is looked up only when a filter needs it.
    const bool by_key = filter.right != 2 || filter.expiry.has_value();
    for_rows_between(range.chunks, from, to, [&](const tape::TapeChunk& c, size_t r) {
      if (contract_index && c.contract_index[r] != *contract_index) return;
      if (c.size[r] < least_size) return;
      if (filter.side >= 0 && row_side(c.words[r]) != static_cast<unsigned>(filter.side)) return;
      if (by_key) {
        const uint32_t ci = c.contract_index[r];
        const uint64_t key = ci < keys.size() ? keys[ci] : 0;
        if (filter.right != 2 && tape::contract_is_put(key) != (filter.right == 1)) return;
        if (filter.expiry && (key >> 33) != *filter.expiry) return;
      }
      if (min_cents > 0 && tape::row_premium(c, r) < min_cents) return;
      ++out.matched;
      if (kept.size() < limit) {
        kept.emplace_back(&c, r);
      } else if (filter.newest) {
        kept.pop_front();
        kept.emplace_back(&c, r);
      }
    });
    out.prints.reserve(kept.size());
    PrintRecordBuilder record(store, entry->name);
    for (const auto& [chunk, row] : kept) {
      const tape::OptionPrint p = tape::decode_row(*chunk, row);
      out.prints.push_back(record(p.contract_index < keys.size() ? keys[p.contract_index] : 0, p));
    }
  }
  out.coverage = tape::tape_window_coverage(store, ticker, from, to, facts, true);
  return out;
}

}  // namespace kova::tapeq
