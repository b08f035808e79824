#include "native/src/main/tape_rate.h"

#include <algorithm>

namespace kova {

void tape_rate_sample(TapeRate& m, std::optional<std::pair<uint64_t, uint64_t>> sample, Instant now) {
  if (!sample) return;
  const auto [count, figure] = *sample;
  if (m.last_at) {
    const uint64_t added = count >= m.last_count ? count - m.last_count : 0;
    const double secs = std::max(0.2, static_cast<double>(now - *m.last_at) / 1000.0);
    m.rates.push_back(static_cast<float>(static_cast<double>(added) / secs));
    while (m.rates.size() > 60) m.rates.pop_front();
  }
  m.samples.emplace_back(count, now);
  while (m.samples.size() > 4) m.samples.pop_front();
  const auto& [newest_count, newest_at] = m.samples.back();
  const auto& [oldest_count, oldest_at] = m.samples.front();
  const double span = static_cast<double>(newest_at - oldest_at) / 1000.0;
  if (span > 0.2) {
    const uint64_t added = newest_count >= oldest_count ? newest_count - oldest_count : 0;
    m.smoothed = static_cast<double>(added) / span;
  }
  m.last_count = count;
  m.last_at = now;
  m.last_figure = figure;
}

}  // namespace kova
