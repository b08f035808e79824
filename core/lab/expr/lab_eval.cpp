#include "core/lab/expr/lab_eval.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/lab/expr/rolling.h"
#include "core/lab/frame/frame_columns.h"

namespace kova::lab {

namespace {

constexpr double kEvalNaN = std::numeric_limits<double>::quiet_NaN();
// √(252 × 78): five-minute standard deviations to a year.
constexpr double kRvAnnualise = 140.19985734657507;

double finite_or_nan(double v) { return std::isfinite(v) ? v : kEvalNaN; }

double apply_bin(LabOp op, double x, double y) {
  const bool xn = std::isnan(x), yn = std::isnan(y);
  if (xn || yn) {
    if (op == LabOp::and_) return (xn ? y == 0.0 : x == 0.0) ? 0.0 : kEvalNaN;
    if (op == LabOp::or_) return (xn ? (!yn && y != 0.0) : x != 0.0) ? 1.0 : kEvalNaN;
    return kEvalNaN;
  }
  switch (op) {
    case LabOp::add: return x + y;
    case LabOp::sub: return x - y;
    case LabOp::mul: return x * y;
    case LabOp::div: return y == 0.0 ? kEvalNaN : x / y;
    case LabOp::pow: return std::pow(x, y);
    case LabOp::lt: return x < y;
    case LabOp::le: return x <= y;
    case LabOp::gt: return x > y;
    case LabOp::ge: return x >= y;
    case LabOp::eq: return x == y;
    case LabOp::ne: return x != y;
    case LabOp::and_: return (x != 0.0 && y != 0.0) ? 1.0 : 0.0;
    case LabOp::or_: return (x != 0.0 || y != 0.0) ? 1.0 : 0.0;
  }
  return kEvalNaN;
}

// Shared shape of lag, diff and lead: k first, then x.
LabResult<EvalColumn> shifted(const DecisionFrame& f, std::string_view name, std::span<const LabExpr> args) {
  std::size_t k = 1;
  if (args.size() > 1) {
    auto w = window_arg(name, args[1]);
    if (!w) return tl::unexpected(w.error());
    k = *w;
  }
  auto x = eval_expr_node(f, args[0]);
  if (!x) return x;
  const std::size_t rows = std::min(f.rows(), x->values.size());
  std::vector<double> out(rows, kEvalNaN);
  const std::vector<double>& v = x->values;
  for (std::size_t i = 0; i < rows; ++i) {
    if (name == "lead") {
      if (i + k < rows && f.day[i + k] == f.day[i]) out[i] = v[i + k];
    } else if (i >= k && f.day[i - k] == f.day[i]) {
      out[i] = name == "lag" ? v[i - k] : v[i] - v[i - k];
    }
  }
  return EvalColumn{std::move(out), x->reads_future || name == "lead"};
}

LabResult<std::span<const double>> column_values(const DecisionFrame& f, const char* name) {
  const FrameColumn* c = f.find(name);
  if (!c) {
    auto r = frame_column(f, name);  // the unknown-variable message
    if (!r) return tl::unexpected(r.error());
    return r->values();
  }
  return std::span<const double>(c->values);
}

}  // namespace

LabResult<double> constant_arg(std::string_view label, const LabExpr& t) {
  if (t.kind == LabExpr::Kind::number) return t.number;
  if (t.kind == LabExpr::Kind::neg) {
    auto inner = constant_arg(label, t.args[0]);
    if (!inner) return inner;
    return -*inner;
  }
  return lab_fail(fmt::format("{} must be a number written in the expression", label));
}

LabResult<std::size_t> window_arg(std::string_view function, const LabExpr& t) {
  auto v = constant_arg(fmt::format("{}'s window", function), t);
  if (!v) return tl::unexpected(v.error());
  if (!(*v >= 1.0 && *v <= 5000.0)) return lab_fail(fmt::format("{}'s window is 1 to 5,000 bars", function));
  return static_cast<std::size_t>(std::round(*v));
}

LabResult<std::size_t> minutes_arg(std::string_view function, const LabExpr& t) {
  auto v = constant_arg(fmt::format("{}'s minutes", function), t);
  if (!v) return tl::unexpected(v.error());
  if (!(*v >= 5.0 && *v <= 390.0) || std::floor(*v / 5.0) != *v / 5.0)
    return lab_fail(fmt::format("{}(n): n is 5 to 390 minutes, in steps of 5 (the bars are 5 minutes)", function));
  return static_cast<std::size_t>(*v / 5.0);
}

std::vector<double> log_return_column(const DecisionFrame& f, std::span<const double> close, std::size_t bars,
                                      ReturnDirection direction) {
  const std::size_t rows = std::min(f.rows(), close.size());
  std::vector<double> out(rows, kEvalNaN);
  for (std::size_t i = 0; i < rows; ++i) {
    std::size_t from = i, to = i;
    if (direction == ReturnDirection::past) {
      if (i < bars) continue;
      from = i - bars;
    } else {
      if (i + bars >= rows) continue;
      to = i + bars;
    }
    if (f.day[from] != f.day[to] || !(close[from] > 0.0) || !(close[to] > 0.0)) continue;
    out[i] = std::log(close[to] / close[from]) * 10'000.0;
  }
  return out;
}

std::vector<double> pairwise_min_max(std::span<const double> a, std::span<const double> b, PairPick which) {
  const std::size_t n = std::min(a.size(), b.size());
  std::vector<double> out(n, kEvalNaN);
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isnan(a[i]) && !std::isnan(b[i])) out[i] = which == PairPick::min ? std::min(a[i], b[i]) : std::max(a[i], b[i]);
  return out;
}

LabResult<EvalColumn> eval_lab_function(const DecisionFrame& f, std::string_view name, std::span<const LabExpr> args) {
  const LabFunctionSpec* spec = lab_table_find(name);
  if (!spec) return lab_fail(fmt::format("'{}' is not a Lab function", name));
  const int n = static_cast<int>(args.size());
  if (n < spec->min_args || n > spec->max_args)
    return lab_fail(fmt::format("{} takes {}{} argument(s)", name, spec->min_args,
                                spec->max_args > spec->min_args ? fmt::format(" to {}", spec->max_args) : ""));
  const std::size_t rows = f.rows();

  if (name == "lag" || name == "diff" || name == "lead") return shifted(f, name, args);

  if (name == "ret" || name == "fwd") {
    auto k = minutes_arg(name, args[0]);
    if (!k) return tl::unexpected(k.error());
    auto close = column_values(f, "close");
    if (!close) return tl::unexpected(close.error());
    const bool future = name == "fwd";
    return EvalColumn{log_return_column(f, *close, *k, future ? ReturnDirection::future : ReturnDirection::past), future};
  }

  if (name == "rv") {
    auto b = minutes_arg(name, args[0]);
    if (!b) return tl::unexpected(b.error());
    auto close = column_values(f, "close");
    if (!close) return tl::unexpected(close.error());
    const std::size_t m = std::max<std::size_t>(*b, 2);
    const std::span<const double> c = *close;
    std::vector<double> out(rows, kEvalNaN);
    for (std::size_t i = m; i < rows; ++i) {
      if (f.day[i - m] != f.day[i]) continue;
      double mean = 0.0;
      for (std::size_t t = i - m + 1; t <= i; ++t) mean += std::log(c[t] / c[t - 1]);
      mean /= static_cast<double>(m);
      double ss = 0.0;
      for (std::size_t t = i - m + 1; t <= i; ++t) {
        const double r = std::log(c[t] / c[t - 1]) - mean;
        ss += r * r;
      }
      out[i] = std::sqrt(ss / static_cast<double>(m - 1)) * kRvAnnualise * 100.0;
    }
    return EvalColumn{std::move(out), false};
  }

  if (name == "orh" || name == "orl") {
    auto b = minutes_arg(name, args[0]);
    if (!b) return tl::unexpected(b.error());
    auto col = column_values(f, name == "orh" ? "high" : "low");
    if (!col) return tl::unexpected(col.error());
    const bool high = name == "orh";
    std::vector<double> out(rows, kEvalNaN);
    for (std::size_t i = 0; i < rows; ++i) {
      const std::size_t s = f.session_start[i];
      if (i + 1 < s + *b) continue;
      double best = high ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
      for (std::size_t k = s; k < s + *b; ++k)
        if (!std::isnan((*col)[k])) best = high ? std::max(best, (*col)[k]) : std::min(best, (*col)[k]);
      out[i] = finite_or_nan(best);
    }
    return EvalColumn{std::move(out), false};
  }

  static constexpr std::pair<std::string_view, RollingKind> kRolling[] = {
      {"sma", RollingKind::sma}, {"std", RollingKind::std},   {"z", RollingKind::z},
      {"rmax", RollingKind::rmax}, {"rmin", RollingKind::rmin}, {"rank", RollingKind::rank}};
  for (auto [fname, kind] : kRolling)
    if (name == fname) {
      auto w = window_arg(name, args[1]);
      if (!w) return tl::unexpected(w.error());
      auto x = eval_expr_node(f, args[0]);
      if (!x) return x;
      return EvalColumn{rolling_stat(x->values, *w, kind), x->reads_future};
    }

  // Element-wise functions: every argument is a column, read left to right.
  std::vector<EvalColumn> cols;
  bool future = false;
  for (const LabExpr& a : args) {
    auto c = eval_expr_node(f, a);
    if (!c) return c;
    future = future || c->reads_future;
    cols.push_back(std::move(*c));
  }
  std::size_t len = rows;
  for (const EvalColumn& c : cols) len = std::min(len, c.values.size());
  std::vector<double> out(len, kEvalNaN);
  const auto& x = cols[0].values;
  if (name == "min" || name == "max")
    return EvalColumn{pairwise_min_max(cols[0].values, cols[1].values, name == "min" ? PairPick::min : PairPick::max),
                      future};
  for (std::size_t i = 0; i < len; ++i) {
    const double v = x[i];
    if (name == "abs") out[i] = finite_or_nan(std::fabs(v));
    else if (name == "log") out[i] = finite_or_nan(std::log(v));
    else if (name == "exp") out[i] = finite_or_nan(std::exp(v));
    else if (name == "sqrt") out[i] = finite_or_nan(std::sqrt(v));
    else if (name == "sign") out[i] = std::isnan(v) ? kEvalNaN : v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0;
    else if (name == "clamp") {
      if (std::isnan(v)) continue;
      const double lo = cols[1].values[i], hi = cols[2].values[i];
      const double t = std::isnan(lo) ? v : std::max(v, lo);
      out[i] = std::isnan(hi) ? t : std::min(t, hi);
    } else if (name == "between") {
      const double lo = cols[1].values[i], hi = cols[2].values[i];
      if (std::isnan(v) || std::isnan(lo) || std::isnan(hi)) continue;
      out[i] = (lo <= v && v <= hi) ? 1.0 : 0.0;
    } else if (name == "if") {
      if (std::isnan(v)) continue;
      out[i] = v != 0.0 ? cols[1].values[i] : cols[2].values[i];
    }
  }
  return EvalColumn{std::move(out), future};
}

LabResult<EvalColumn> eval_expr_node(const DecisionFrame& f, const LabExpr& t) {
  switch (t.kind) {
    case LabExpr::Kind::number: return EvalColumn{std::vector<double>(f.rows(), t.number), false};
    case LabExpr::Kind::var: {
      auto c = frame_column(f, t.name);
      if (!c) return tl::unexpected(c.error());
      const std::span<const double> v = c->values();
      return EvalColumn{std::vector<double>(v.begin(), v.end()), c->reads_future()};
    }
    case LabExpr::Kind::call: return eval_lab_function(f, t.name, t.args);
    case LabExpr::Kind::neg: {
      auto c = eval_expr_node(f, t.args[0]);
      if (!c) return c;
      for (double& v : c->values) v = -v;
      return c;
    }
    case LabExpr::Kind::not_: {
      auto c = eval_expr_node(f, t.args[0]);
      if (!c) return c;
      for (double& v : c->values) v = std::isnan(v) ? kEvalNaN : v == 0.0 ? 1.0 : 0.0;
      return c;
    }
    case LabExpr::Kind::bin: {
      auto l = eval_expr_node(f, t.args[0]);
      if (!l) return l;
      auto r = eval_expr_node(f, t.args[1]);
      if (!r) return r;
      const std::size_t n = std::min(l->values.size(), r->values.size());
      std::vector<double> out(n);
      for (std::size_t i = 0; i < n; ++i) out[i] = finite_or_nan(apply_bin(t.op, l->values[i], r->values[i]));
      return EvalColumn{std::move(out), l->reads_future || r->reads_future};
    }
  }
  return lab_fail("the expression is empty");
}

LabResult<std::vector<double>> eval_lab_expr(const DecisionFrame& f, const LabExpr& tree, std::string_view label) {
  auto c = eval_expr_node(f, tree);
  if (!c) return tl::unexpected(c.error());
  if (c->reads_future)
    return lab_fail(fmt::format("{} `{}` reads the future (fwd / lead / a fwd_ target): a decision may only use what "
                                "was known when it is made",
                                label, lab_expr_text(tree)));
  return std::move(c->values);
}

}  // namespace kova::lab
