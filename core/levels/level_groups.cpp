#include "core/levels/level_groups.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "core/time/market_calendar.h"

namespace kova {

std::vector<ChainOptionRow> rows_near_spot(std::span<const ChainOptionRow> rows, double spot) {
  if (spot <= 0) return {rows.begin(), rows.end()};
  std::vector<double> strikes;
  for (const ChainOptionRow& r : rows) {
    if (std::isfinite(r.strike) && r.strike > 0 && std::fabs(r.strike / spot - 1) <= 0.3) strikes.push_back(r.strike);
  }
  std::sort(strikes.begin(), strikes.end());
  strikes.erase(std::unique(strikes.begin(), strikes.end()), strikes.end());
  const auto split = std::upper_bound(strikes.begin(), strikes.end(), spot);
  const auto below_from = split - std::min<ptrdiff_t>(30, split - strikes.begin());
  const auto above_to = split + std::min<ptrdiff_t>(30, strikes.end() - split);
  const std::vector<double> kept(below_from, above_to);
  std::vector<ChainOptionRow> out;
  for (const ChainOptionRow& r : rows) {
    if (std::binary_search(kept.begin(), kept.end(), r.strike)) out.push_back(r);
  }
  return out;
}

std::vector<LevelGroup> level_groups_by_expiry(std::span<const ChainOptionRow> rows, double spot,
                                               double contract_size, std::string_view set, int64_t today) {
  const std::vector<ChainOptionRow> kept = rows_near_spot(rows, spot);
  std::unordered_map<int64_t, std::vector<const ChainOptionRow*>> by_day;
  std::vector<int64_t> days;
  for (const ChainOptionRow& r : kept) {
    const int64_t d = std::max<int64_t>(r.expiry - today, 0);
    auto [it, fresh] = by_day.try_emplace(d);
    if (fresh) days.push_back(d);
    it->second.push_back(&r);
  }
  if (days.empty()) return {};
  std::sort(days.begin(), days.end());
  std::string lower(set);
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  std::vector<int64_t> chosen;
  if (lower == "weekly") {
    for (int64_t d : days)
      if (d <= 7) chosen.push_back(d);
  } else if (lower == "0dte") {
    if (days.front() <= 5) chosen.push_back(days.front());
  } else {
    for (int64_t d : days)
      if (d <= 45) chosen.push_back(d);
  }
  if (chosen.empty()) return {};
  std::vector<LevelGroup> out;
  std::vector<ChainOptionRow> combined;
  for (int64_t d : chosen)
    for (const ChainOptionRow* r : by_day[d]) combined.push_back(*r);
  if (auto g = levels_from_gamma_rows(combined, spot, contract_size)) {
    g->dte = "all";
    g->expiry.reset();
    out.push_back(std::move(*g));
  }
  for (int64_t d : chosen) {
    std::vector<ChainOptionRow> day_rows;
    int64_t earliest = INT64_MAX;
    for (const ChainOptionRow* r : by_day[d]) {
      day_rows.push_back(*r);
      earliest = std::min(earliest, r->expiry);
    }
    auto g = levels_from_gamma_rows(day_rows, spot, contract_size);
    if (!g) continue;
    g->dte = std::to_string(d);
    g->expiry = day_text(earliest);
    out.push_back(std::move(*g));
  }
  return out;
}

}  // namespace kova
