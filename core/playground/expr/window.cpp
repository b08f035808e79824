#include "core/playground/expr/window.h"

#include "core/playground/expr/numeric.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <numeric>

namespace kova::playground {
namespace {


bool win_finite(double v) { return std::isfinite(v); }
double finite_or_nan(double v) { return std::isfinite(v) ? v : kNaN; }

// Count, sum, mean and centred second moments of the finite values (or pairs)
// of a group of rows. Groups are built by adding values (Welford) and joined
// with the pairwise update, never by subtracting, so a window's moments do not
// inherit the rounding of values that have left it, and a window of equal
// values has moments of exactly zero. The moments are of the values shifted by
// a value of the window (`kx`, `ky`), so large levels (prices near 1e9) do not
// swamp their small spread; `sum` is of the values themselves.
struct WinMoments {
  double n = 0, sum = 0, mx = 0, my = 0, m2x = 0, m2y = 0, cxy = 0;

  void add(double x, double kx) {
    n += 1;
    sum += x;
    double v = x - kx;
    double dx = v - mx;
    mx += dx / n;
    m2x += dx * (v - mx);
  }
  void add_pair(double x, double y, double kx, double ky) {
    n += 1;
    double u = x - kx, v = y - ky;
    double dx = u - mx;
    mx += dx / n;
    double dy = v - my;
    my += dy / n;
    m2x += dx * (u - mx);
    m2y += dy * (v - my);
    cxy += dx * (v - my);
  }
};

WinMoments merge_moments(const WinMoments& a, const WinMoments& b) {
  if (a.n == 0) return b;
  if (b.n == 0) return a;
  WinMoments r;
  r.n = a.n + b.n;
  r.sum = a.sum + b.sum;
  double dx = b.mx - a.mx, dy = b.my - a.my;
  double w = a.n * b.n / r.n;
  r.mx = a.mx + dx * (b.n / r.n);
  r.my = a.my + dy * (b.n / r.n);
  r.m2x = a.m2x + b.m2x + dx * dx * w;
  r.m2y = a.m2y + b.m2y + dy * dy * w;
  r.cxy = a.cxy + b.cxy + dx * dy * w;
  return r;
}

// Calls emit(j, moments of rows j - n + 1 .. j) for every row j >= n - 1.
// Rows are cut into blocks of n: a window is a suffix of the previous block
// joined with a prefix of the current one. rebase(start) is called at each
// block start, before that pair of blocks is added, to choose the shift.
template <class Rebase, class Add, class Emit>
void for_each_window(size_t len, size_t n, Rebase rebase, Add add, Emit emit) {
  if (n > len) return;  // no row ends a full window
  std::vector<WinMoments> suffix(n + 1);
  for (size_t start = 0; start < len; start += n) {
    rebase(start);
    if (start >= n) {
      suffix[n] = WinMoments{};
      for (size_t i = n; i-- > 0;) {
        suffix[i] = suffix[i + 1];
        add(suffix[i], start - n + i);
      }
    }
    WinMoments prefix;
    size_t end = std::min(len, start + n);
    for (size_t j = start; j < end; ++j) {
      add(prefix, j);
      if (j + 1 < n) continue;
      size_t o = j - start;
      emit(j, start >= n ? merge_moments(suffix[o + 1], prefix) : prefix);
    }
  }
}

// The shift for windows that end in the block at `start`: every such window
// holds row `start`, so its value is a value of the window. When it is
// missing, the nearest finite value after it in the block, else before it.
double block_shift(const Column& x, size_t start, size_t n, size_t len) {
  for (size_t i = start; i < std::min(len, start + n); ++i)
    if (win_finite(x[i])) return x[i];
  for (size_t i = start; i-- > (start >= n ? start - n : 0);)
    if (win_finite(x[i])) return x[i];
  return 0;
}

Column rolling_moments(std::string_view name, const Column& x, size_t n) {
  Column out(x.size(), kNaN);
  double k = 0;
  auto rebase = [&](size_t start) { k = block_shift(x, start, n, x.size()); };
  auto add = [&](WinMoments& m, size_t i) {
    if (win_finite(x[i])) m.add(x[i], k);
  };
  if (name == "rolling_sum") {
    for_each_window(x.size(), n, rebase, add, [&](size_t j, const WinMoments& m) { out[j] = m.n > 0 ? finite_or_nan(m.sum) : kNaN; });
  } else if (name == "rolling_std") {
    for_each_window(x.size(), n, rebase, add, [&](size_t j, const WinMoments& m) {
      out[j] = m.n < 2 ? kNaN : finite_or_nan(std::sqrt(std::max(0.0, m.m2x) / (m.n - 1)));
    });
  } else if (name == "zscore") {
    for_each_window(x.size(), n, rebase, add, [&](size_t j, const WinMoments& m) {
      if (m.n < 2) return;
      double sd = std::sqrt(std::max(0.0, m.m2x) / (m.n - 1));
      if (!(sd > 0) || !win_finite(sd)) return;
      // Centred on the shifted mean: x - k is exact for values near the shift.
      out[j] = finite_or_nan(((x[j] - k) - m.mx) / sd);
    });
  } else {  // rolling_mean, sma
    for_each_window(x.size(), n, rebase, add,
                    [&](size_t j, const WinMoments& m) { out[j] = m.n > 0 ? finite_or_nan(m.sum / m.n) : kNaN; });
  }
  return out;
}

Column rolling_corr_column(const Column& x, const Column& y, size_t n) {
  size_t len = std::min(x.size(), y.size());
  Column out(len, kNaN);
  double kx = 0, ky = 0;
  auto rebase = [&](size_t start) {
    kx = block_shift(x, start, n, len);
    ky = block_shift(y, start, n, len);
  };
  auto add = [&](WinMoments& m, size_t i) {
    if (win_finite(x[i]) && win_finite(y[i])) m.add_pair(x[i], y[i], kx, ky);
  };
  for_each_window(len, n, rebase, add, [&](size_t j, const WinMoments& m) {
    if (m.n < 3 || !(m.m2x > 1e-300) || !(m.m2y > 1e-300)) return;
    double r = m.cxy / (std::sqrt(m.m2x) * std::sqrt(m.m2y));
    if (!win_finite(r)) return;
    out[j] = std::clamp(r, -1.0, 1.0);
  });
  return out;
}

Column rolling_extreme(const Column& x, size_t n, bool is_min) {
  Column out(x.size(), kNaN);
  std::deque<size_t> q;
  for (size_t j = 0; j < x.size(); ++j) {
    while (!q.empty() && q.front() + n <= j) q.pop_front();
    if (win_finite(x[j])) {
      while (!q.empty() && (is_min ? x[q.back()] >= x[j] : x[q.back()] <= x[j])) q.pop_back();
      q.push_back(j);
    }
    if (j + 1 >= n && !q.empty()) out[j] = x[q.front()];
  }
  return out;
}

// The finite values of the current window, kept sorted as it slides: one
// binary search and one shift of at most n values per row.
struct SortedWindow {
  std::vector<double> v;
  void insert(double x) { v.insert(std::upper_bound(v.begin(), v.end(), x), x); }
  void erase(double x) {
    auto it = std::lower_bound(v.begin(), v.end(), x);
    if (it != v.end() && *it == x) v.erase(it);
  }
};

template <class Emit>
void slide_sorted(const Column& x, size_t n, Emit emit) {
  SortedWindow w;
  w.v.reserve(std::min(n, x.size()) + 1);
  for (size_t j = 0; j < x.size(); ++j) {
    if (win_finite(x[j])) w.insert(x[j]);
    if (j >= n && win_finite(x[j - n])) w.erase(x[j - n]);
    if (j + 1 >= n) emit(j, w.v);
  }
}

Column rank_column(const Column& x) {
  Column out(x.size(), kNaN);
  std::vector<size_t> idx;
  for (size_t i = 0; i < x.size(); ++i)
    if (win_finite(x[i])) idx.push_back(i);
  std::sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return x[a] < x[b]; });
  size_t k = idx.size();
  for (size_t l = 0; l < k;) {
    size_t m = l;
    while (m + 1 < k && x[idx[m + 1]] == x[idx[l]]) ++m;
    double r = k == 1 ? 0.5 : (static_cast<double>(l) + static_cast<double>(m)) / 2 / static_cast<double>(k - 1);
    for (size_t i = l; i <= m; ++i) out[idx[i]] = r;
    l = m + 1;
  }
  return out;
}

Column ema_column(const Column& x, size_t n) {
  Column out(x.size(), kNaN);
  double alpha = 2.0 / (static_cast<double>(n) + 1);
  double avg = kNaN;
  size_t count = 0;
  size_t threshold = std::max<size_t>(1, std::min(n, x.size()));
  for (size_t j = 0; j < x.size(); ++j) {
    if (win_finite(x[j])) {
      avg = std::isnan(avg) ? x[j] : alpha * x[j] + (1 - alpha) * avg;
      ++count;
    }
    if (count >= threshold) out[j] = finite_or_nan(avg);
  }
  return out;
}

}  // namespace

Column eval_window_function(std::string_view name, const Column& x, const Column* y, uint64_t n64, size_t arg_count) {
  size_t n = static_cast<size_t>(std::max<uint64_t>(1, std::min<uint64_t>(n64, UINT32_MAX)));
  size_t len = x.size();
  if (name == "lag" || name == "diff" || name == "pct_change" || name == "log_return") {
    Column out(len, kNaN);
    for (size_t j = n; j < len; ++j) {
      double a = x[j], b = x[j - n];
      if (name == "lag") out[j] = b;
      else if (name == "diff") out[j] = finite_or_nan(a - b);
      else if (name == "pct_change") out[j] = b != 0 ? finite_or_nan(a / b - 1) : kNaN;
      else out[j] = a > 0 && b > 0 ? finite_or_nan(std::log(a / b)) : kNaN;
    }
    return out;
  }
  if (name == "rolling_mean" || name == "sma" || name == "rolling_sum" || name == "rolling_std")
    return rolling_moments(name, x, n);
  if (name == "zscore") {
    if (arg_count == 1) {
      MeanStd ms = mean_and_std(x);
      Column out(len, kNaN);
      if (!(ms.std > 0)) return out;
      for (size_t j = 0; j < len; ++j) out[j] = finite_or_nan((x[j] - ms.mean) / ms.std);
      return out;
    }
    return rolling_moments(name, x, n);
  }
  if (name == "ema") return ema_column(x, n);
  if (name == "rolling_min") return rolling_extreme(x, n, true);
  if (name == "rolling_max") return rolling_extreme(x, n, false);
  if (name == "rolling_corr") return y ? rolling_corr_column(x, *y, n) : Column{};
  if (name == "percentile_rank") {
    Column out(len, kNaN);
    slide_sorted(x, n, [&](size_t j, const std::vector<double>& w) {
      if (!win_finite(x[j]) || w.empty()) return;
      auto at_or_below = std::upper_bound(w.begin(), w.end(), x[j]) - w.begin();
      out[j] = static_cast<double>(at_or_below) / static_cast<double>(w.size());
    });
    return out;
  }
  if (name == "rank") return rank_column(x);
  if (name == "cumsum") {
    Column out(len);
    double s = 0;
    for (size_t j = 0; j < len; ++j) {
      if (win_finite(x[j])) s += x[j];
      out[j] = finite_or_nan(s);
    }
    return out;
  }
  if (name == "cummax" || name == "cummin") {
    bool is_max = name == "cummax";
    Column out(len, kNaN);
    double best = kNaN;
    for (size_t j = 0; j < len; ++j) {
      if (win_finite(x[j]) && (std::isnan(best) || (is_max ? x[j] > best : x[j] < best))) best = x[j];
      out[j] = best;
    }
    return out;
  }
  return Column(len, kNaN);
}

Column rolling_quantile_column(const Column& x, uint64_t n64, double q) {
  size_t n = static_cast<size_t>(std::max<uint64_t>(1, std::min<uint64_t>(n64, UINT32_MAX)));
  Column out(x.size(), kNaN);
  slide_sorted(x, n, [&](size_t j, const std::vector<double>& w) {
    if (w.empty()) return;
    double pos = static_cast<double>(w.size() - 1) * q;
    double lo = std::floor(pos), hi = std::ceil(pos);
    double vlo = w[static_cast<size_t>(lo)], vhi = w[static_cast<size_t>(hi)];
    out[j] = finite_or_nan(vlo + (pos - lo) * (vhi - vlo));
  });
  return out;
}

Column fit_polynomial(const Column& y, const Column& x, uint64_t degree, const Column& points) {
  size_t d = static_cast<size_t>(std::clamp<uint64_t>(degree, 1, 6));
  Column out(points.size(), kNaN);
  size_t len = std::min(x.size(), y.size());
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  size_t pairs = 0;
  for (size_t i = 0; i < len; ++i) {
    if (!win_finite(x[i]) || !win_finite(y[i])) continue;
    lo = std::min(lo, x[i]);
    hi = std::max(hi, x[i]);
    ++pairs;
  }
  if (pairs <= d) return out;
  double c = (lo + hi) / 2, h = std::max((hi - lo) / 2, 1e-12);
  double a[7][8] = {};
  double pw[13];
  for (size_t i = 0; i < len; ++i) {
    if (!win_finite(x[i]) || !win_finite(y[i])) continue;
    double u = (x[i] - c) / h;
    pw[0] = 1;
    for (size_t k = 1; k <= 2 * d; ++k) pw[k] = pw[k - 1] * u;
    for (size_t r = 0; r <= d; ++r) {
      for (size_t k = 0; k <= d; ++k) a[r][k] += pw[r + k];
      a[r][d + 1] += pw[r] * y[i];
    }
  }
  for (size_t m = 0; m <= d; ++m) {
    size_t piv = m;
    for (size_t r = m; r <= d; ++r)
      if (std::fabs(a[r][m]) >= std::fabs(a[piv][m])) piv = r;
    if (!(std::fabs(a[piv][m]) >= 1e-12)) return out;
    if (piv != m)
      for (size_t k = 0; k <= d + 1; ++k) std::swap(a[m][k], a[piv][k]);
    for (size_t r = 0; r <= d; ++r) {
      if (r == m) continue;
      double f = a[r][m] / a[m][m];
      if (f == 0) continue;
      for (size_t k = m; k <= d + 1; ++k) a[r][k] -= f * a[m][k];
    }
  }
  double coef[7];
  for (size_t r = 0; r <= d; ++r) coef[r] = a[r][d + 1] / a[r][r];
  for (size_t i = 0; i < points.size(); ++i) {
    if (!win_finite(points[i])) continue;
    double u = (points[i] - c) / h;
    double v = coef[d];
    for (size_t r = d; r-- > 0;) v = v * u + coef[r];
    out[i] = finite_or_nan(v);
  }
  return out;
}

Column crossing_flags(const Column& a, const Column& b, CrossDirection dir) {
  size_t len = std::min(a.size(), b.size());
  Column out(a.size(), kNaN);
  for (size_t j = 1; j < len; ++j) {
    if (!win_finite(a[j]) || !win_finite(b[j]) || !win_finite(a[j - 1]) || !win_finite(b[j - 1])) continue;
    bool hit = dir == CrossDirection::above ? (a[j] > b[j] && a[j - 1] <= b[j - 1])
                                            : (a[j] < b[j] && a[j - 1] >= b[j - 1]);
    out[j] = hit ? 1 : 0;
  }
  return out;
}

Column row_numbers(size_t n) {
  Column out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<double>(i);
  return out;
}

LineFit fit_line(const Column& y, const Column& x) {
  size_t len = std::min(x.size(), y.size());
  double sx = 0, sy = 0;
  uint64_t k = 0;
  for (size_t i = 0; i < len; ++i) {
    if (!win_finite(x[i]) || !win_finite(y[i])) continue;
    sx += x[i], sy += y[i], ++k;
  }
  LineFit r{kNaN, kNaN, kNaN, k};
  if (k < 2) return r;
  double mx = sx / static_cast<double>(k), my = sy / static_cast<double>(k);
  double sxx = 0, syy = 0, sxy = 0;
  for (size_t i = 0; i < len; ++i) {
    if (!win_finite(x[i]) || !win_finite(y[i])) continue;
    double dx = x[i] - mx, dy = y[i] - my;
    sxx += dx * dx, syy += dy * dy, sxy += dx * dy;
  }
  if (!(sxx > 0)) return r;
  r.slope = sxy / sxx;
  r.intercept = my - mx * r.slope;
  r.r2 = syy > 0 ? sxy * sxy / (sxx * syy) : kNaN;
  return r;
}

MeanStd mean_and_std(const Column& x) {
  double s = 0;
  size_t k = 0;
  for (double v : x)
    if (win_finite(v)) s += v, ++k;
  if (k == 0) return {kNaN, kNaN};
  double mean = s / static_cast<double>(k);
  if (k == 1) return {mean, kNaN};
  double ss = 0;
  for (double v : x)
    if (win_finite(v)) ss += (v - mean) * (v - mean);
  return {mean, std::sqrt(ss / static_cast<double>(k - 1))};
}

Column finite_values(const Column& x) {
  Column out;
  out.reserve(x.size());
  for (double v : x)
    if (win_finite(v)) out.push_back(v);
  return out;
}

}  // namespace kova::playground
