#include "core/playground/table/resample.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/playground/expr/numeric.h"
#include "core/time/int_math.h"
#include "core/time/market_calendar.h"

namespace kova::playground {
namespace {

constexpr int64_t kDayMs = 86'400'000;

double aggregate_group(AggKind kind, std::vector<double>& v) {
  if (v.empty()) return kind == AggKind::sum || kind == AggKind::count ? 0 : kNaN;
  switch (kind) {
    case AggKind::first:
      return v.front();
    case AggKind::last:
      return v.back();
    case AggKind::min:
      return *std::min_element(v.begin(), v.end());
    case AggKind::max:
      return *std::max_element(v.begin(), v.end());
    case AggKind::sum:
    case AggKind::mean: {
      double s = 0;
      for (double x : v) s += x;
      return kind == AggKind::sum ? s : s / static_cast<double>(v.size());
    }
    case AggKind::count:
      return static_cast<double>(v.size());
    case AggKind::std: {
      if (v.size() < 2) return kNaN;
      double s = 0;
      for (double x : v) s += x;
      double m = s / static_cast<double>(v.size()), ss = 0;
      for (double x : v) ss += (x - m) * (x - m);
      return std::sqrt(ss / static_cast<double>(v.size() - 1));
    }
    case AggKind::median: {
      std::sort(v.begin(), v.end());
      size_t n = v.size();
      return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
  }
  return kNaN;
}

bool agg_name_ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

std::string_view agg_kind_name(AggKind k) {
  static constexpr std::string_view kNames[] = {"first", "last", "min", "max", "sum", "mean", "count", "std", "median"};
  return kNames[static_cast<int>(k)];
}

std::optional<AggKind> agg_kind_from_name(std::string_view name) {
  for (int i = 0; i < 9; ++i)
    if (agg_kind_name(static_cast<AggKind>(i)) == name) return static_cast<AggKind>(i);
  return std::nullopt;
}

std::vector<Aggregation> default_aggregations(const std::vector<std::string>& names, std::string_view key_name) {
  std::vector<Aggregation> out;
  for (const std::string& n : names) {
    if (n == key_name || n == "t") continue;
    AggKind k = AggKind::last;
    if (n == "open") k = AggKind::first;
    else if (n == "high") k = AggKind::max;
    else if (n == "low") k = AggKind::min;
    else if (n == "volume" || n == "prints" || n == "trades" || n == "bought" || n == "sold" || n == "net" ||
             n == "contracts")
      k = AggKind::sum;
    else if (n.size() >= 8 && agg_name_ends_with(n, "_premium") && n.rfind("largest", 0) != 0)
      k = AggKind::sum;
    out.push_back({n, k});
  }
  return out;
}

Result<ToolTable> group_table_rows(const ToolTable& table, const std::vector<double>& keys, std::string_view key_name,
                                   const std::vector<Aggregation>& aggregations, ComputeBudget& budget,
                                   KeepTexts keep_texts) {
  if (auto c = charge_compute_budget(budget, sat_mul(4, std::max<size_t>(table.rows, 1))); !c)
    return tl::unexpected(c.error());
  // (integer key, row) pairs sorted by key keep each group's rows in row order.
  std::vector<std::pair<int64_t, size_t>> keyed;
  keyed.reserve(keys.size());
  for (size_t i = 0; i < keys.size() && i < table.rows; ++i) {
    if (!std::isfinite(keys[i])) continue;
    keyed.emplace_back(sat_cast_i64(std::round(keys[i] * 1000)), i);
  }
  if (!std::is_sorted(keyed.begin(), keyed.end()))
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<size_t> group_start;
  std::vector<double> key_col;
  for (size_t i = 0; i < keyed.size(); ++i) {
    if (i == 0 || keyed[i].first != keyed[i - 1].first) {
      group_start.push_back(i);
      key_col.push_back(static_cast<double>(keyed[i].first) / 1000);
    }
  }
  group_start.push_back(keyed.size());
  size_t groups = key_col.size();
  ToolTable out;
  (void)table_set_column(out, std::string(key_name), std::move(key_col));
  std::vector<Aggregation> list = aggregations.empty() ? default_aggregations(table.names, key_name) : aggregations;
  std::vector<double> vals;
  for (const Aggregation& a : list) {
    const ToolColumn* col = find_column(table, a.column);
    if (col == nullptr)
      return fail("no column \"" + a.column + "\" to aggregate; the columns are: " + join_names(table.names),
                  ErrorKind::not_found);
    ToolColumn result;
    if (col->is_numbers()) {
      const auto& src = col->numbers();
      std::vector<double> v(groups);
      for (size_t g = 0; g < groups; ++g) {
        vals.clear();
        for (size_t i = group_start[g]; i < group_start[g + 1]; ++i) {
          size_t row = keyed[i].second;
          if (row < src.size() && std::isfinite(src[row])) vals.push_back(src[row]);
        }
        v[g] = aggregate_group(a.kind, vals);
      }
      result = ToolColumn(std::move(v));
    } else {
      if (keep_texts == KeepTexts::no) continue;
      const auto& src = col->texts();
      std::vector<std::string> v(groups);
      for (size_t g = 0; g < groups; ++g) {
        size_t i = a.kind == AggKind::first ? group_start[g] : group_start[g + 1] - 1;
        size_t row = keyed[i].second;
        if (row < src.size()) v[g] = src[row];
      }
      result = ToolColumn(std::move(v));
    }
    if (auto r = table_set_column(out, a.column, std::move(result)); !r) return tl::unexpected(r.error());
  }
  return out;
}

Result<ToolTable> resample_table(const ToolTable& table, int64_t every_ms, const std::vector<Aggregation>& aggregations,
                                 ComputeBudget& budget) {
  const ToolColumn* t = find_column(table, "t");
  if (t == nullptr || !t->is_numbers())
    return fail("resample needs a time column \"t\"; the columns are: " + join_names(table.names), ErrorKind::not_found);
  using time_math::floor_div;
  int64_t every = std::max<int64_t>(every_ms, 1);
  const auto& tv = t->numbers();
  std::vector<double> keys(tv.size(), kNaN);
  for (size_t i = 0; i < tv.size(); ++i) {
    if (!std::isfinite(tv[i])) continue;
    int64_t ms = sat_cast_i64(tv[i]);
    if (every < kDayMs) {
      keys[i] = static_cast<double>(every) * static_cast<double>(floor_div(ms, every));
      continue;
    }
    int64_t off = ny_utc_offset(floor_div(ms, 1000)) * 1000;
    int64_t day = floor_div(sat_add_i64(ms, off), kDayMs);
    if (every > kDayMs) day -= time_math::floor_mod(day + 3, 7);
    keys[i] = static_cast<double>(day) * static_cast<double>(kDayMs) - static_cast<double>(off);
  }
  auto out = group_table_rows(table, keys, "t", aggregations, budget, KeepTexts::yes);
  if (!out) return out;
  if (const ToolColumn* k = find_column(*out, "t"); k && k->is_numbers()) {
    std::vector<double> rounded = k->numbers();
    for (double& v : rounded) v = std::round(v);
    (void)table_set_column(*out, "t", std::move(rounded));
  }
  return out;
}

}  // namespace kova::playground
