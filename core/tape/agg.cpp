#include "core/tape/agg.h"

#include <algorithm>

namespace kova::tape {

AggregateRing make_ring(uint32_t slots, uint32_t bucket_width_s) {
  AggregateRing r;
  r.slots.assign(slots, FlowSlot{});
  r.newest_bucket = -1;
  r.bucket_width_s = bucket_width_s;
  return r;
}

void ring_add(AggregateRing& ring, uint64_t time_us, unsigned right, unsigned side, uint32_t size,
              int64_t premium) {
  const int64_t n = static_cast<int64_t>(ring.slots.size());
  if (n == 0 || ring.bucket_width_s == 0) return;
  const int64_t b = static_cast<int64_t>(time_us / 1'000'000 / ring.bucket_width_s);
  if (b > ring.newest_bucket) {
    for (int64_t x = std::max(ring.newest_bucket, b - n) + 1; x <= b; ++x)
      ring.slots[static_cast<size_t>(x % n)] = FlowSlot{};
    ring.newest_bucket = b;
  } else if (b <= ring.newest_bucket - n) {
    return;
  }
  FlowSlot& s = ring.slots[static_cast<size_t>(b % n)];
  const unsigned i = right * 3 + (side > 2 ? 2 : side);
  s.size[i] = add_saturating(s.size[i], size);
  s.premium[i] = add_wrapping(s.premium[i], premium);
  s.prints = add_saturating(s.prints, 1);
}

void fill_rings_from_chunk(uint64_t cutoff, const ContractKeys& keys, AggregateRing& first,
                           AggregateRing& second, const TapeChunk& chunk) {
  for (size_t row = first_row_at_or_after(chunk, cutoff); row < chunk.rows(); ++row) {
    const uint64_t t = row_time_us(chunk, row);
    const uint32_t ci = chunk.contract_index[row];
    const unsigned right = ci < keys.size() && contract_is_put(keys[ci]) ? 1 : 0;
    const uint64_t sbits = (chunk.words[row] >> 8) & 3;
    const unsigned side = sbits > 2 ? 2 : static_cast<unsigned>(sbits);
    const int64_t premium = row_premium(chunk, row);
    ring_add(first, t, right, side, chunk.size[row], premium);
    ring_add(second, t, right, side, chunk.size[row], premium);
  }
}

void ensure_ticker_rings(TickerData& t, bool wanted) {
  if (!wanted) {
    t.rings.reset();
    return;
  }
  if (t.rings) return;
  auto rings = std::make_unique<TickerRings>();
  rings->seconds = make_ring(kSecondRingSlots, 1);
  rings->five_seconds = make_ring(kFiveSecondRingSlots, 5);
  const uint64_t cutoff = t.newest_us > 3'600'000'000ULL ? t.newest_us - 3'600'000'000ULL : 0;
  auto first = std::partition_point(
      t.closed_chunks.begin(), t.closed_chunks.end(),
      [&](const auto& c) { return (c->empty() ? 0 : row_time_us(*c, c->rows() - 1)) < cutoff; });
  for (auto it = first; it != t.closed_chunks.end(); ++it)
    fill_rings_from_chunk(cutoff, *t.contract_keys, rings->seconds, rings->five_seconds, **it);
  fill_rings_from_chunk(cutoff, *t.contract_keys, rings->seconds, rings->five_seconds, t.tail);
  t.rings = std::move(rings);
}

}  // namespace kova::tape
