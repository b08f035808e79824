#include "core/lab/expr/rolling.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <deque>
#include <limits>

namespace kova::lab {

namespace {

constexpr double kRollingNaN = std::numeric_limits<double>::quiet_NaN();

bool rolling_too_few(std::size_t kept, std::size_t n) { return 10 * kept < 8 * n; }

// Sums of (x − ref) and (x − ref)² over the finite values of a sliding
// window. ref is re-set to the window's mean and the sums rebuilt every
// `kRebuild` steps, so the removal of old values never loses more than a
// few units in the last place against the two-pass form.
struct ShiftedSums {
  double ref = 0.0;
  double s1 = 0.0;
  double s2 = 0.0;
  std::size_t count = 0;

  void add(double v) {
    const double d = v - ref;
    s1 += d;
    s2 += d * d;
    ++count;
  }
  void remove(double v) {
    const double d = v - ref;
    s1 -= d;
    s2 -= d * d;
    --count;
  }
  void rebuild(std::span<const double> w) {
    double sum = 0.0;
    std::size_t c = 0;
    for (double v : w)
      if (std::isfinite(v)) {
        sum += v;
        ++c;
      }
    ref = c ? sum / static_cast<double>(c) : 0.0;
    s1 = s2 = 0.0;
    count = 0;
    for (double v : w)
      if (std::isfinite(v)) add(v);
  }
  double mean() const { return ref + s1 / static_cast<double>(count); }
  double variance() const {
    const double c = static_cast<double>(count);
    const double v = (s2 - s1 * s1 / c) / std::max(c - 1.0, 1.0);
    return v < 0.0 ? 0.0 : v;
  }
};

std::vector<double> rolling_moments(std::span<const double> x, std::size_t n, RollingKind kind) {
  const std::size_t rows = x.size();
  std::vector<double> out(rows, kRollingNaN);
  if (n == 0 || rows < n) return out;
  constexpr std::size_t kRebuild = 64;
  ShiftedSums sums;
  for (std::size_t i = n - 1; i < rows; ++i) {
    const std::size_t lo = i + 1 - n;
    if (i == n - 1 || (i - (n - 1)) % kRebuild == 0) {
      sums.rebuild(x.subspan(lo, n));
    } else {
      if (std::isfinite(x[lo - 1])) sums.remove(x[lo - 1]);
      if (std::isfinite(x[i])) sums.add(x[i]);
    }
    if (sums.count == 0 || rolling_too_few(sums.count, n)) continue;
    const double mean = sums.mean();
    if (kind == RollingKind::sma) {
      out[i] = mean;
      continue;
    }
    const double var = sums.variance();
    const double sd = std::sqrt(var);
    if (kind == RollingKind::std) {
      out[i] = sd;
    } else if (var > 0.0 && !std::isnan(x[i])) {
      out[i] = (x[i] - mean) / sd;
    }
  }
  return out;
}

std::vector<double> rolling_extreme(std::span<const double> x, std::size_t n, bool want_max) {
  const std::size_t rows = x.size();
  std::vector<double> out(rows, kRollingNaN);
  std::deque<std::size_t> dq;  // indexes of finite values, values monotonic
  std::size_t finite = 0;
  for (std::size_t i = 0; i < rows; ++i) {
    if (std::isfinite(x[i])) {
      ++finite;
      while (!dq.empty() && (want_max ? x[dq.back()] <= x[i] : x[dq.back()] >= x[i])) dq.pop_back();
      dq.push_back(i);
    }
    if (i >= n && std::isfinite(x[i - n])) --finite;
    while (!dq.empty() && dq.front() + n <= i) dq.pop_front();
    if (i + 1 < n || finite == 0 || rolling_too_few(finite, n)) continue;
    out[i] = x[dq.front()];
  }
  return out;
}

// Finite values of w[0 .. n) strictly below v, two lanes at a time: for the
// short windows rules use, a straight count beats keeping a sorted window.
std::size_t count_finite_below(const double* w, std::size_t n, double v) {
  typedef double Lanes __attribute__((vector_size(16)));
  typedef long long Counts __attribute__((vector_size(16)));
  constexpr double kMax = std::numeric_limits<double>::max();
  const Lanes vv = {v, v}, hi = {kMax, kMax}, lo = {-kMax, -kMax};
  Counts c0 = {0, 0}, c1 = {0, 0};
  std::size_t j = 0;
  for (; j + 4 <= n; j += 4) {
    Lanes a, b;
    std::memcpy(&a, w + j, sizeof a);
    std::memcpy(&b, w + j + 2, sizeof b);
    c0 += (a < vv) & (a >= lo) & (a <= hi);  // each true lane is -1
    c1 += (b < vv) & (b >= lo) & (b <= hi);
  }
  long long below = -(c0[0] + c0[1] + c1[0] + c1[1]);
  for (; j < n; ++j) below += std::isfinite(w[j]) && w[j] < v;
  return static_cast<std::size_t>(below);
}

constexpr std::size_t kRankScanWindow = 128;

std::vector<double> rolling_rank_scan(std::span<const double> x, std::size_t n) {
  const std::size_t rows = x.size();
  std::vector<double> out(rows, kRollingNaN);
  std::size_t finite = 0;  // finite values of rows i − n .. i − 1
  for (std::size_t i = 0; i < rows; ++i) {
    if (i >= 1 && std::isfinite(x[i - 1])) ++finite;
    if (i >= n + 1 && std::isfinite(x[i - n - 1])) --finite;
    if (i < n || finite == 0 || rolling_too_few(finite, n) || std::isnan(x[i])) continue;
    out[i] = 100.0 * static_cast<double>(count_finite_below(x.data() + (i - n), n, x[i])) / static_cast<double>(finite);
  }
  return out;
}

std::vector<double> rolling_rank(std::span<const double> x, std::size_t n) {
  if (n <= kRankScanWindow) return rolling_rank_scan(x, n);
  const std::size_t rows = x.size();
  std::vector<double> out(rows, kRollingNaN);
  std::vector<double> sorted;  // the finite values of rows i − n .. i − 1
  sorted.reserve(n);
  for (std::size_t i = 0; i < rows; ++i) {
    // A sorted window: an insert and an erase of a few hundred bytes a row
    // measured faster here than branch-free searches or a single shift.
    if (i >= 1 && std::isfinite(x[i - 1])) sorted.insert(std::upper_bound(sorted.begin(), sorted.end(), x[i - 1]), x[i - 1]);
    if (i >= n + 1 && std::isfinite(x[i - n - 1]))
      sorted.erase(std::lower_bound(sorted.begin(), sorted.end(), x[i - n - 1]));
    if (i < n || sorted.empty() || rolling_too_few(sorted.size(), n) || std::isnan(x[i])) continue;
    const auto below = std::lower_bound(sorted.begin(), sorted.end(), x[i]) - sorted.begin();
    out[i] = 100.0 * static_cast<double>(below) / static_cast<double>(sorted.size());
  }
  return out;
}

}  // namespace

std::vector<double> rolling_stat(std::span<const double> x, std::size_t n, RollingKind kind) {
  switch (kind) {
    case RollingKind::sma:
    case RollingKind::std:
    case RollingKind::z: return rolling_moments(x, n, kind);
    case RollingKind::rmax: return rolling_extreme(x, n, true);
    case RollingKind::rmin: return rolling_extreme(x, n, false);
    case RollingKind::rank: return rolling_rank(x, n);
  }
  return std::vector<double>(x.size(), kRollingNaN);
}

}  // namespace kova::lab
