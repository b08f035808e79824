#include "core/chain/chain_wants.h"

#include "platform/clock.h"

namespace kova {

void ChainWants::mark(std::string_view ticker, bool arabic) {
  const int64_t now = clock_.monotonic_ns();
  std::lock_guard lock(mu_);
  wants_.insert_or_assign(std::string(ticker), Want{now, arabic});
}

std::vector<std::pair<std::string, bool>> ChainWants::wanted_since(int64_t since_ns) const {
  std::vector<std::pair<std::string, bool>> out;
  std::lock_guard lock(mu_);
  for (const auto& [ticker, want] : wants_)
    if (want.at_ns >= since_ns) out.emplace_back(ticker, want.arabic);
  return out;
}

std::vector<std::pair<std::string, int64_t>> ChainWants::asks() const {
  std::vector<std::pair<std::string, int64_t>> out;
  std::lock_guard lock(mu_);
  out.reserve(wants_.size());
  for (const auto& [ticker, want] : wants_) out.emplace_back(ticker, want.at_ns);
  return out;
}

int64_t ChainWants::now_ns() const { return clock_.monotonic_ns(); }

}  // namespace kova
