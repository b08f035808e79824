#include "core/tape/ticker_tape.h"

#include <algorithm>
#include <bit>

#include "core/tape/agg.h"

namespace kova::tape {

std::unique_lock<std::mutex> lock_ticker(const TickerTape& ticker) {
  return std::unique_lock<std::mutex>(ticker.lock);
}

void ContractKeyMap::insert(uint64_t key, uint32_t value) {
  if (key == 0) {
    zero_ = value;
    return;
  }
  if ((count_ + 1) * 4 > slots_.size() * 3) {
    const size_t slots = slots_.empty() ? 16 : slots_.size() * 2;
    std::vector<Slot> old(slots);
    old.swap(slots_);
    shift_ = 64 - std::countr_zero(slots);
    count_ = 0;
    for (const Slot& s : old)
      if (s.key != 0) insert(s.key, s.value);
  }
  size_t i = slot_of(key);
  while (slots_[i].key != 0 && slots_[i].key != key) i = (i + 1) & (slots_.size() - 1);
  if (slots_[i].key == 0) ++count_;
  slots_[i] = Slot{key, value};
}

uint32_t intern_contract(TickerData& t, uint64_t key) {
  if (auto found = t.contract_map.find(key)) return *found;
  const uint32_t index = static_cast<uint32_t>(t.contract_keys->size());
  // A reader's ChunkRange may hold the table: it must never see it change.
  if (t.contract_keys_lent || t.contract_keys.use_count() > 1) {
    auto copy = std::make_shared<ContractKeys>();
    copy->reserve(t.contract_keys->size() + 1);
    copy->assign(t.contract_keys->begin(), t.contract_keys->end());
    t.contract_keys = std::move(copy);
    t.contract_keys_lent = false;
  }
  t.contract_keys->push_back(key);
  t.contract_map.insert(key, index);
  return index;
}

FlowSlot& minute_slot(TickerData& t, uint16_t m) {
  auto grow = [&] {
    if (t.minute_keys.size() == t.minute_keys.capacity()) {
      const size_t n = t.minute_keys.size();
      const size_t extra = n > 35 ? n / 4 : 8;
      t.minute_keys.reserve(n + extra);
      t.minute_slots.reserve(n + extra);
    }
  };
  if (t.minute_keys.empty() || t.minute_keys.back() < m) {
    grow();
    t.minute_keys.push_back(m);
    t.minute_slots.emplace_back();
    return t.minute_slots.back();
  }
  if (t.minute_keys.back() == m) return t.minute_slots.back();
  auto it = std::lower_bound(t.minute_keys.begin(), t.minute_keys.end(), m);
  const auto pos = it - t.minute_keys.begin();
  if (it == t.minute_keys.end() || *it != m) {
    grow();
    t.minute_keys.insert(t.minute_keys.begin() + pos, m);
    t.minute_slots.insert(t.minute_slots.begin() + pos, FlowSlot{});
  }
  return t.minute_slots[static_cast<size_t>(pos)];
}

namespace ticker_tape_detail {

// Best first: premium descending, then time key, sequence and contract index ascending.
bool better_print(const OptionPrint& a, const OptionPrint& b) {
  if (a.premium != b.premium) return a.premium > b.premium;
  if (print_time_key(a) != print_time_key(b)) return print_time_key(a) < print_time_key(b);
  if (a.trade_sequence != b.trade_sequence) return a.trade_sequence < b.trade_sequence;
  return a.contract_index < b.contract_index;
}

ExpiryTotals& expiry_totals_of(TickerData& t, uint32_t day) {
  TickerData::ExpiryHint& hint = t.expiry_hints[day & 3];
  if (hint.totals == nullptr || hint.day != day) hint = {day, &t.expiries[day]};
  return *hint.totals;
}

}  // namespace ticker_tape_detail

void record_print_stats(TickerData& t, const OptionPrint& p, uint32_t oi, bool stored) {
  record_print_stats(t, p, (*t.contract_keys)[p.contract_index], oi, stored);
}

void record_print_stats(TickerData& t, const OptionPrint& p, uint64_t key, uint32_t oi, bool stored) {
  ContractStats& c = t.contract_stats[p.contract_index];
  const unsigned r = contract_is_put(key) ? 1 : 0;
  const unsigned s = p.side > 2 ? 2 : p.side;
  const unsigned rs = r * 3 + s;
  const uint64_t k = print_time_key(p);

  c.size_by_side[s] = add_saturating(c.size_by_side[s], p.size);
  c.premium_by_side[s] = add_wrapping(c.premium_by_side[s], p.premium);
  if (p.bid > 0 && p.bid <= p.ask) {
    if (p.price <= p.bid)
      c.size_at_bid = add_saturating(c.size_at_bid, p.size);
    else if (p.price >= p.ask)
      c.size_at_ask = add_saturating(c.size_at_ask, p.size);
    else
      c.size_between = add_saturating(c.size_between, p.size);
  }
  c.prints = add_saturating(c.prints, 1);
  if (c.prints == 1 || p.premium > c.largest_premium ||
      (p.premium == c.largest_premium &&
       (k < c.largest_time_key ||
        (k == c.largest_time_key && p.trade_sequence < c.largest_sequence)))) {
    c.largest_premium = p.premium;
    c.largest_time_key = k;
    c.largest_sequence = p.trade_sequence;
    c.largest_size = p.size;
    c.largest_price = p.price;
    c.largest_side = static_cast<uint8_t>(s);
  }
  if (p.price != 0 && (c.last_price == 0 || k > c.last_time_key ||
                       (k == c.last_time_key && p.trade_sequence >= c.last_sequence))) {
    c.last_price = p.price;
    c.last_time_key = k;
    c.last_sequence = p.trade_sequence;
  }
  c.first_us = std::min(c.first_us, p.time_us);
  c.last_us = std::max(c.last_us, p.time_us);
  c.largest_oi = std::max(c.largest_oi, oi);

  t.size_by_right_side[rs] += p.size;
  t.premium_by_right_side[rs] += static_cast<uint64_t>(p.premium);
  t.print_count += 1;

  const uint64_t minute = p.time_us / 60'000'000;
  FlowSlot& slot = minute_slot(t, static_cast<uint16_t>(minute));
  slot.premium[rs] = add_wrapping(slot.premium[rs], p.premium);
  slot.size[rs] = add_saturating(slot.size[rs], p.size);
  slot.prints = add_saturating(slot.prints, 1);

  ExpiryTotals& e = ticker_tape_detail::expiry_totals_of(t, contract_expiry(key));
  e.size[rs] += p.size;
  e.premium[rs] += static_cast<uint64_t>(p.premium);
  e.prints += 1;

  auto& top = t.top_prints;
  if (top.size() < 32 || ticker_tape_detail::better_print(p, top.back())) {
    auto it = std::upper_bound(top.begin(), top.end(), p, ticker_tape_detail::better_print);
    top.insert(it, p);
    if (top.size() > 32) top.pop_back();
  }

  if (t.rings) {
    ring_add(t.rings->seconds, p.time_us, r, s, p.size, p.premium);
    ring_add(t.rings->five_seconds, p.time_us, r, s, p.size, p.premium);
  }
  if (stored)
    t.stored_prints += 1;
  else
    t.unstored_prints += 1;
  if (t.print_count == 1)
    t.first_us = p.time_us;
  else
    t.first_us = std::min(t.first_us, p.time_us);
  t.newest_us = std::max(t.newest_us, p.time_us);
}

TickerMemory ticker_memory_estimate(const TickerData& t) {
  TickerMemory m;
  m.chunk_bytes = t.closed_chunk_bytes + chunk_capacity_bytes(t.tail) +
                  8 * uint64_t{t.closed_chunks.capacity()};
  const uint64_t map_slots = t.contract_map.slots();
  m.index_bytes = 14 * map_slots + 120 * uint64_t{t.contract_stats.size()} +
                  8 * uint64_t{t.contract_keys->size()} + 2 * uint64_t{t.minute_keys.capacity()} +
                  80 * uint64_t{t.minute_slots.capacity()} + 128 * uint64_t{t.expiries.size()} +
                  48 * uint64_t{t.top_prints.size()} +
                  (t.summary_part ? 48 * uint64_t{t.summary_part->deltas.capacity()} : 0);
  m.ring_bytes =
      t.rings ? 80 * uint64_t{t.rings->seconds.slots.size() + t.rings->five_seconds.slots.size()}
              : 0;
  return m;
}

ChunkRange chunk_rows_between(const TickerData& t, uint64_t from_us, uint64_t to_us) {
  ChunkRange out;
  const auto& closed = t.closed_chunks;
  auto last_time = [](const TapeChunk& c) { return c.empty() ? 0 : row_time_us(c, c.rows() - 1); };
  auto first_time = [](const TapeChunk& c) { return c.empty() ? 0 : row_time_us(c, 0); };
  auto begin = std::partition_point(closed.begin(), closed.end(),
                                    [&](const auto& c) { return last_time(*c) < from_us; });
  auto end = std::partition_point(begin, closed.end(),
                                  [&](const auto& c) { return first_time(*c) < to_us; });
  for (auto it = begin; it != end; ++it) {
    it->lent = true;
    out.chunks.push_back(it->chunk);
  }
  out.closed_count = out.chunks.size();
  const size_t a = first_row_at_or_after(t.tail, from_us);
  const size_t b = first_row_at_or_after(t.tail, to_us);
  if (a < b) out.chunks.push_back(std::make_shared<const TapeChunk>(copy_chunk_rows(t.tail, a, b)));
  out.contract_keys = t.contract_keys;
  t.contract_keys_lent = true;
  out.trimmed_before_us = t.trimmed_before_us;
  out.newest_us = t.newest_us;
  return out;
}

ChunkRange ticker_all_chunks(const TickerData& t) {
  ChunkRange out;
  for (const ClosedChunk& c : t.closed_chunks) {
    c.lent = true;
    out.chunks.push_back(c.chunk);
  }
  out.closed_count = out.chunks.size();
  if (!t.tail.empty()) out.chunks.push_back(std::make_shared<const TapeChunk>(clone_chunk(t.tail)));
  out.contract_keys = t.contract_keys;
  t.contract_keys_lent = true;
  out.trimmed_before_us = t.trimmed_before_us;
  out.newest_us = t.newest_us;
  return out;
}

}  // namespace kova::tape
