#include "core/lab/frame/frame_features.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/lab/frame/frame_columns.h"

namespace kova::lab {

namespace {

constexpr double kFeatureNaN = std::numeric_limits<double>::quiet_NaN();

double feature_flag(bool b) { return b ? 1.0 : 0.0; }

// Sample standard deviation (divisor n − 1) of v[lo .. hi].
double sample_sd(const std::vector<double>& v, std::size_t lo, std::size_t hi) {
  const double n = static_cast<double>(hi - lo + 1);
  double mean = 0.0;
  for (std::size_t t = lo; t <= hi; ++t) mean += v[t];
  mean /= n;
  double ss = 0.0;
  for (std::size_t t = lo; t <= hi; ++t) ss += (v[t] - mean) * (v[t] - mean);
  return std::sqrt(ss / (n - 1.0));
}

// The index one past the last row of each row's session.
std::vector<std::size_t> session_ends(const DecisionFrame& f) {
  const std::size_t rows = f.rows();
  std::vector<std::size_t> end(rows);
  for (std::size_t i = rows; i-- > 0;) end[i] = (i + 1 < rows && f.day[i + 1] == f.day[i]) ? end[i + 1] : i + 1;
  return end;
}

void add_high_rv(DecisionFrame& f, const std::vector<double>& rv_1d, const std::vector<std::size_t>& end) {
  std::vector<double> high_rv(f.rows(), kFeatureNaN);
  std::vector<double> closing;  // closing rv_1d of earlier sessions, kept sorted
  for (std::size_t s = 0; s < f.rows(); s = end[s]) {
    double median = kFeatureNaN;
    if (closing.size() >= 20) {
      const std::vector<double>& p = closing;
      const double pos = static_cast<double>(p.size() - 1) * 0.5;
      const std::size_t lo = static_cast<std::size_t>(pos);
      const std::size_t hi = std::min(lo + 1, p.size() - 1);
      median = p[lo] + (p[hi] - p[lo]) * (pos - static_cast<double>(lo));
    }
    if (std::isfinite(median))
      for (std::size_t i = s; i < end[s]; ++i)
        if (std::isfinite(rv_1d[i])) high_rv[i] = feature_flag(rv_1d[i] > median);
    const double last = rv_1d[end[s] - 1];
    if (std::isfinite(last)) closing.insert(std::upper_bound(closing.begin(), closing.end(), last), last);
  }
  add_column(f, "high_rv", std::move(high_rv), ColumnKind::derived);
}

void add_front_features(DecisionFrame& f, const std::vector<double>& c, const std::vector<std::size_t>& end) {
  const std::size_t rows = f.rows();
  const std::vector<double> missing(rows, kFeatureNaN);
  const auto col = [&](const char* name) -> const std::vector<double>& {
    const FrameColumn* p = f.find(name);
    return p ? p->values : missing;
  };
  const std::vector<double>&flip = col("gamma_flip"), &call = col("call_wall"), &put = col("put_wall"),
                           &gex = col("net_gex"), &iv = col("atm_iv");
  std::vector<double> dist_flip(rows), above(rows), dist_call(rows), dist_put(rows), gex_pos(rows),
      iv_chg(rows, kFeatureNaN);
  for (std::size_t i = 0; i < rows; ++i) {
    dist_flip[i] = (c[i] - flip[i]) / c[i] * 100.0;
    above[i] = std::isfinite(flip[i]) ? feature_flag(flip[i] < c[i]) : kFeatureNaN;
    dist_call[i] = (call[i] - c[i]) / c[i] * 100.0;
    dist_put[i] = (c[i] - put[i]) / c[i] * 100.0;
    gex_pos[i] = std::isfinite(gex[i]) ? feature_flag(gex[i] > 0.0) : kFeatureNaN;
  }
  double reference = kFeatureNaN;
  for (std::size_t s = 0; s < rows; s = end[s]) {
    double last = kFeatureNaN;
    for (std::size_t i = s; i < end[s]; ++i) {
      iv_chg[i] = iv[i] - reference;
      if (std::isfinite(iv[i])) last = iv[i];
    }
    if (std::isfinite(last)) reference = last;
  }
  add_column(f, "dist_flip", std::move(dist_flip), ColumnKind::derived);
  add_column(f, "regime", above, ColumnKind::derived);
  add_column(f, "above_flip", std::move(above), ColumnKind::derived);
  add_column(f, "dist_call_wall", std::move(dist_call), ColumnKind::derived);
  add_column(f, "dist_put_wall", std::move(dist_put), ColumnKind::derived);
  add_column(f, "gex_pos", std::move(gex_pos), ColumnKind::derived);
  add_column(f, "iv_chg_1d", std::move(iv_chg), ColumnKind::derived);
}

void add_month_features(DecisionFrame& f, const std::vector<std::size_t>& end) {
  const std::size_t rows = f.rows();
  const FrameColumn* month_col = f.find("iv_month");
  const std::vector<double> missing(month_col ? 0 : rows, kFeatureNaN);
  const std::vector<double>& ivm = month_col ? month_col->values : missing;
  std::vector<double> rank(rows, kFeatureNaN), pct(rows, kFeatureNaN);
  std::vector<double> closing;
  for (std::size_t s = 0; s < rows; s = end[s]) {
    const std::size_t w = std::min<std::size_t>(closing.size(), 252);
    const double* wb = closing.data() + (closing.size() - w);
    if (w >= 60) {
      // One sorted copy of the window per session; each row counts by binary search.
      std::vector<double> sorted(wb, wb + w);
      std::sort(sorted.begin(), sorted.end());
      const double lo = sorted.front(), hi = sorted.back();
      if (lo < hi)
        for (std::size_t i = s; i < end[s]; ++i) {
          if (!std::isfinite(ivm[i])) continue;
          rank[i] = std::clamp((ivm[i] - lo) / (hi - lo) * 100.0, 0.0, 100.0);
          const auto below = std::lower_bound(sorted.begin(), sorted.end(), ivm[i]) - sorted.begin();
          pct[i] = static_cast<double>(below) / static_cast<double>(w) * 100.0;
        }
    }
    for (std::size_t i = end[s]; i-- > s;)
      if (std::isfinite(ivm[i])) {
        closing.push_back(ivm[i]);
        break;
      }
  }
  add_column(f, "iv_rank", std::move(rank), ColumnKind::derived);
  add_column(f, "iv_pct", std::move(pct), ColumnKind::derived);
  if (f.has_source(DataBlock::front)) {
    const FrameColumn* atm = f.find("atm_iv");
    std::vector<double> slope(rows, kFeatureNaN);
    for (std::size_t i = 0; i < rows; ++i) slope[i] = ivm[i] - (atm ? atm->values[i] : kFeatureNaN);
    add_column(f, "term_slope", std::move(slope), ColumnKind::derived);
  }
}

}  // namespace

std::vector<double> bar_log_returns(std::size_t rows, std::span<const int64_t> day, std::span<const double> close,
                                    std::size_t k) {
  std::vector<double> out(rows, kFeatureNaN);
  for (std::size_t i = k; i < rows; ++i)
    if (day[i - k] == day[i]) out[i] = 10'000.0 * std::log(close[i] / close[i - k]);
  return out;
}

void derive_frame_features(DecisionFrame& f) {
  const std::size_t rows = f.rows();
  // The bar columns are never replaced here, so references into the map stay good.
  const std::vector<double>&o = f.find("open")->values, &h = f.find("high")->values, &l = f.find("low")->values,
                           &c = f.find("close")->values;
  const std::vector<std::size_t> end = session_ends(f);

  add_column(f, "ret_5m", bar_log_returns(rows, f.day, c, 1), ColumnKind::derived);
  add_column(f, "ret_15m", bar_log_returns(rows, f.day, c, 3), ColumnKind::derived);
  add_column(f, "ret_30m", bar_log_returns(rows, f.day, c, 6), ColumnKind::derived);
  add_column(f, "ret_60m", bar_log_returns(rows, f.day, c, 12), ColumnKind::derived);

  std::vector<double> r(rows), ret_day(rows), gap(rows, kFeatureNaN);
  for (std::size_t i = 0; i < rows; ++i) {
    const std::size_t s = f.session_start[i];
    r[i] = (i == 0 || f.day[i - 1] != f.day[i]) ? std::log(c[i] / o[i]) : std::log(c[i] / c[i - 1]);
    ret_day[i] = 10'000.0 * std::log(c[i] / o[s]);
    if (s > 0) gap[i] = 10'000.0 * std::log(o[s] / c[s - 1]);
  }
  add_column(f, "ret_day", std::move(ret_day), ColumnKind::derived);
  add_column(f, "gap", std::move(gap), ColumnKind::derived);

  std::vector<double> rv_1h(rows, kFeatureNaN), rv_1d(rows, kFeatureNaN), trend(rows, kFeatureNaN);
  for (std::size_t i = 0; i < rows; ++i) {
    if (i - f.session_start[i] >= 11) rv_1h[i] = sample_sd(r, i - 11, i) * kVolatilityScale;
    if (i >= 77) {
      rv_1d[i] = sample_sd(r, i - 77, i) * kVolatilityScale;
      double sum = 0.0;
      for (std::size_t t = i - 77; t <= i; ++t) sum += c[t];
      trend[i] = feature_flag(c[i] > sum / 78.0);  // a NaN in the window compares false: 0
    }
  }
  add_column(f, "rv_1h", std::move(rv_1h), ColumnKind::derived);
  add_high_rv(f, rv_1d, end);
  add_column(f, "rv_1d", std::move(rv_1d), ColumnKind::derived);
  add_column(f, "trend_up", std::move(trend), ColumnKind::derived);

  std::vector<double> hour(rows), weekday(rows), first(rows), last(rows), tod(rows);
  std::vector<double> or_high(rows, kFeatureNaN), or_low(rows, kFeatureNaN), above(rows), below(rows);
  for (std::size_t i = 0; i < rows; ++i) {
    const int64_t t = f.tod[i];
    hour[i] = static_cast<double>((t + 569) / 60);
    weekday[i] = static_cast<double>(((f.day[i] + 3) % 7 + 7) % 7 + 1);
    first[i] = feature_flag(t <= 30);
    last[i] = feature_flag(f.tod[end[i] - 1] - t < 30);
    tod[i] = static_cast<double>(t);
    const std::size_t s = f.session_start[i];
    if (i >= s + 5 && f.day[s + 5] == f.day[i]) {
      double hi = -std::numeric_limits<double>::infinity(), lo = std::numeric_limits<double>::infinity();
      for (std::size_t k = s; k <= s + 5; ++k) {
        if (!std::isnan(h[k])) hi = std::max(hi, h[k]);
        if (!std::isnan(l[k])) lo = std::min(lo, l[k]);
      }
      or_high[i] = std::isfinite(hi) ? hi : kFeatureNaN;
      or_low[i] = std::isfinite(lo) ? lo : kFeatureNaN;
    }
    above[i] = std::isfinite(or_high[i]) ? feature_flag(c[i] > or_high[i]) : kFeatureNaN;
    below[i] = std::isfinite(or_low[i]) ? feature_flag(c[i] < or_low[i]) : kFeatureNaN;
  }
  add_column(f, "hour", std::move(hour), ColumnKind::derived);
  add_column(f, "weekday", std::move(weekday), ColumnKind::derived);
  add_column(f, "first_30m", std::move(first), ColumnKind::derived);
  add_column(f, "last_30m", std::move(last), ColumnKind::derived);
  add_column(f, "tod", std::move(tod), ColumnKind::derived);
  add_column(f, "or_high", std::move(or_high), ColumnKind::derived);
  add_column(f, "or_low", std::move(or_low), ColumnKind::derived);
  add_column(f, "above_or", std::move(above), ColumnKind::derived);
  add_column(f, "below_or", std::move(below), ColumnKind::derived);

  const FrameColumn* vwap = f.find("vwap");
  const FrameColumn* volume = f.find("volume");
  if (vwap && volume) {
    std::vector<double> dev(rows, kFeatureNaN);
    double sv = 0.0, vv = 0.0;
    for (std::size_t i = 0; i < rows; ++i) {
      if (f.session_start[i] == i) sv = vv = 0.0;
      const double pw = vwap->values[i], q = volume->values[i];
      if (std::isfinite(pw) && q > 0.0) {
        sv += pw * q;
        vv += q;
      }
      if (vv > 0.0) dev[i] = 10'000.0 * std::log(c[i] / (sv / vv));
    }
    add_column(f, "vwap_dev", std::move(dev), ColumnKind::derived);
  }
  if (f.has_source(DataBlock::front)) add_front_features(f, c, end);
  if (f.has_source(DataBlock::month)) add_month_features(f, end);
}

}  // namespace kova::lab
