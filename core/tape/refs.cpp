#include "core/tape/refs.h"

#include <cmath>
#include <vector>

namespace kova::tape {

namespace refs_detail {
struct Collected {
  uint32_t strike;
  uint32_t call_mid;
  uint32_t put_mid;
};
}  // namespace refs_detail

RefLevel reference_level_from_refs(RefSamples& s, uint64_t t) {
  using refs_detail::Collected;
  int64_t start = s.today + (t >= 55'800'000'000ULL ? 1 : 0);
  if (start < 0) start = 0;
  const uint64_t window = s.ref_class == 2 ? 30'000'000 : 10'000'000;
  auto fresh = [&](uint64_t at, uint32_t mid) {
    return mid != 0 && at >= 1 && at <= t && t - at <= window;
  };

  auto it = s.by_expiry.lower_bound(static_cast<uint32_t>(std::min<int64_t>(start, UINT32_MAX)));
  for (int tried = 0; it != s.by_expiry.end() && tried < 2; ++it, ++tried) {
    if (tried == 1 && !s.next_expiry) break;
    std::vector<Collected> got;
    for (const auto& [strike, sample] : it->second)
      if (fresh(sample.call_time_us, sample.call_mid) && fresh(sample.put_time_us, sample.put_mid))
        got.push_back({strike, sample.call_mid, sample.put_mid});
    if (got.empty()) continue;
    size_t f = 0;
    auto gap = [](const Collected& c) {
      return std::llabs(static_cast<long long>(c.call_mid) - static_cast<long long>(c.put_mid));
    };
    for (size_t i = 1; i < got.size(); ++i)
      if (gap(got[i]) < gap(got[f])) f = i;
    const size_t lo = f > 0 ? f - 1 : 0;
    const size_t hi = std::min(got.size() - 1, f + 1);
    double sum = 0, smallest = 0, largest = 0;
    for (size_t i = lo; i <= hi; ++i) {
      const double v = static_cast<double>(got[i].strike) * 10.0 + got[i].call_mid -
                       static_cast<double>(got[i].put_mid);
      sum += v;
      smallest = i == lo ? v : std::min(smallest, v);
      largest = i == lo ? v : std::max(largest, v);
    }
    const size_t count = hi - lo + 1;
    const double mean = sum / static_cast<double>(count);
    if (mean <= 0 || (largest - smallest) / mean > 0.002) continue;
    const int64_t r = std::llround(mean);
    const int64_t step = s.ref_class != 0 ? (r < 500'000 ? 100 : 500) : 5'000;
    const int64_t level = (r + step / 2) - ((r + step / 2) % step);
    s.has_held_level = true;
    s.held_level = static_cast<uint64_t>(level);
    s.held_time_s = static_cast<uint32_t>(t / 1'000'000);
    RefLevel out;
    out.has_level = true;
    out.level = static_cast<double>(level) / 10'000.0;
    out.has_expiry = true;
    out.expiry = it->first;
    out.has_strike = true;
    out.strike = static_cast<double>(got[f].strike) / 1'000.0;
    out.state = RefState::computed;
    out.strikes_used = static_cast<uint32_t>(count);
    return out;
  }
  RefLevel out;
  if (s.has_held_level) {
    out.has_level = true;
    out.level = static_cast<double>(s.held_level) / 10'000.0;
    const int64_t age = static_cast<int64_t>(t / 1'000'000) - static_cast<int64_t>(s.held_time_s);
    out.age_s = age > 0 ? static_cast<uint32_t>(age) : 0;
    out.state = RefState::held;
  }
  return out;
}

RefLevel build_ref_samples(RefSamples& s, const ChunkRange& range, uint64_t time_us) {
  const ContractKeys empty;
  const ContractKeys& keys = range.contract_keys ? *range.contract_keys : empty;
  for (const auto& chunk : range.chunks) {
    for (size_t row = 0; row < chunk->rows(); ++row) {
      const OptionPrint p = decode_row(*chunk, row);
      if (p.bid == 0 || p.ask == 0 || p.contract_index >= keys.size()) continue;
      const uint64_t key = keys[p.contract_index];
      if (static_cast<int64_t>(contract_expiry(key)) < s.today) continue;
      const uint32_t mid = static_cast<uint32_t>((uint64_t{p.bid} + p.ask + 1) / 2);
      RefSample& sample = s.by_expiry[contract_expiry(key)][contract_strike(key)];
      if (contract_is_put(key)) {
        if (p.time_us >= sample.put_time_us) {
          sample.put_time_us = p.time_us;
          sample.put_mid = mid;
        }
      } else if (p.time_us >= sample.call_time_us) {
        sample.call_time_us = p.time_us;
        sample.call_mid = mid;
      }
    }
  }
  return reference_level_from_refs(s, time_us);
}

}  // namespace kova::tape
