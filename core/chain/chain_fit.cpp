// Pruning of a held chain, the weighted curve fit of the smiles, and the live
// implied volatility of one held contract.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "core/chain/chain_store.h"
#include "core/greeks/option_pricing.h"

namespace kova {

void prune_chain_contracts(ChainEntry& entry, int64_t min_day, double spot) {
  constexpr size_t kMaxExpiries = 12;
  constexpr size_t kMaxStrikes = 400;
  std::vector<int64_t> days;
  for (const auto& [key, contract] : entry.contracts) {
    const int64_t day = contract_key_day(key);
    if (day >= min_day && (days.empty() || days.back() != day)) days.push_back(day);
  }
  // Keys are ordered by day first, so the days come out ascending.
  if (days.size() > kMaxExpiries) days.resize(kMaxExpiries);
  std::erase_if(entry.contracts, [&](const auto& kv) {
    return !std::binary_search(days.begin(), days.end(), contract_key_day(kv.first));
  });
  if (!(spot > 0)) return;
  for (int64_t day : days) {
    const uint64_t lo = static_cast<uint64_t>(day) << 33;
    const uint64_t hi = static_cast<uint64_t>(day + 1) << 33;
    // Calls and puts of one strike count once: the 400 nearest distinct
    // strikes stay with both their rights.
    std::vector<uint32_t> strikes;
    for (auto it = entry.contracts.lower_bound(lo); it != entry.contracts.end() && it->first < hi; ++it) {
      strikes.push_back(static_cast<uint32_t>(it->first & 0xFFFF'FFFFu));
    }
    std::sort(strikes.begin(), strikes.end());
    strikes.erase(std::unique(strikes.begin(), strikes.end()), strikes.end());
    if (strikes.size() <= kMaxStrikes) continue;
    std::stable_sort(strikes.begin(), strikes.end(), [spot](uint32_t a, uint32_t b) {
      return std::fabs(a / 1000.0 - spot) < std::fabs(b / 1000.0 - spot);
    });
    const std::unordered_set<uint32_t> drop(strikes.begin() + kMaxStrikes, strikes.end());
    for (auto it = entry.contracts.lower_bound(lo); it != entry.contracts.end() && it->first < hi;) {
      if (drop.contains(static_cast<uint32_t>(it->first & 0xFFFF'FFFFu))) {
        it = entry.contracts.erase(it);
      } else {
        ++it;
      }
    }
  }
}

FitResult fit_weighted_polynomial(const std::vector<FitPoint>& points, int degree) {
  const int n = degree == 2 ? 3 : 2;
  double s[5] = {0, 0, 0, 0, 0};  // sums of w x^k
  double t[3] = {0, 0, 0};        // sums of w x^k y
  for (const auto& p : points) {
    double xk = p.weight;
    for (int k = 0; k < 2 * n - 1; ++k) {
      s[k] += xk;
      if (k < n) t[k] += xk * p.y;
      xk *= p.x;
    }
  }
  double a[3][4];
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) a[r][c] = s[r + c];
    a[r][n] = t[r];
  }
  for (int col = 0; col < n; ++col) {
    int pivot = col;
    for (int r = col + 1; r < n; ++r) {
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    }
    if (pivot != col) std::swap(a[pivot], a[col]);
    if (!(std::fabs(a[col][col]) >= 1e-14)) return {};
    for (int r = col + 1; r < n; ++r) {
      const double f = a[r][col] / a[col][col];
      for (int c = col; c <= n; ++c) a[r][c] -= f * a[col][c];
    }
  }
  double coef[3] = {0, 0, 0};
  for (int r = n - 1; r >= 0; --r) {
    double v = a[r][n];
    for (int c = r + 1; c < n; ++c) v -= a[r][c] * coef[c];
    coef[r] = v / a[r][r];
  }
  for (double c : coef) {
    if (!std::isfinite(c)) return {};
  }
  return {true, coef[0], coef[1], coef[2]};
}

void update_contract_iv(ChainEntry& entry, uint64_t key, int64_t time_ms, double trade_price, double bid,
                        double ask, double spot) {
  const auto it = entry.contracts.find(key);
  if (it == entry.contracts.end()) return;
  auto& c = it->second;
  if (c.live_iv_kind != 2 && c.live_iv_ms > time_ms) return;
  if (!(spot > 0)) return;
  const auto years = years_to_expiry(contract_key_day(key), time_ms);
  if (!years) return;
  const double strike = contract_key_strike(key);
  const double log_moneyness = std::log(strike / spot);
  const auto right = contract_key_is_put(key) ? OptionRight::put : OptionRight::call;
  if (bid > 0 && bid <= ask && std::isfinite(ask)) {
    const double mid = (bid + ask) / 2;
    if (ask - bid <= std::max(0.6 * mid, 0.1)) {
      if (const auto iv = implied_vol_solve(right, mid, spot, strike, *years)) {
        c.live_iv_kind = 1;
        c.live_mid = mid;
        c.live_iv = *iv;
        c.live_iv_ms = time_ms;
        c.live_log_moneyness = log_moneyness;
        c.live_iv_from_trade = false;
        ++entry.iv_from_quote_count;
        return;
      }
    }
  }
  if (trade_price > 0) {
    if (const auto iv = implied_vol_solve(right, trade_price, spot, strike, *years)) {
      c.live_iv_kind = 0;
      c.live_iv = *iv;
      c.live_iv_ms = time_ms;
      c.live_log_moneyness = log_moneyness;
      c.live_iv_from_trade = true;
      ++entry.iv_from_trade_count;
      return;
    }
  }
  ++entry.iv_failed_count;
}

}  // namespace kova
