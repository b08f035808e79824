#include "core/alerts/watch_set.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_set>

#include <boost/json.hpp>

#include "core/alerts/alert_feed.h"

namespace kova::alerts {

namespace {

// The enabled rules that pass the check, in rule order.
std::vector<const Rule*> watched_rules_of(const std::vector<Rule>& all) {
  std::vector<const Rule*> out;
  for (const Rule& r : all)
    if (r.enabled && !validate_rule(r)) out.push_back(&r);
  return out;
}

}  // namespace

WatchBuild build_watch_set(const std::vector<Rule>& all, const WatchInputs& in) {
  WatchBuild b;
  std::vector<const Rule*> rules = watched_rules_of(all);
  if (in.whole_tape && in.tape_started) {
    b.groups.push_back(WatchGroup{});
    for (const Rule* r : rules) b.coverage.push_back({r->id, RuleWatch::Kind::groups, {0}, 0});
    return b;
  }
  bool whole_market = false;
  double least_open = std::numeric_limits<double>::infinity();
  for (const Rule* r : rules)
    if (r->scope.tickers.empty()) {
      whole_market = true;
      least_open = std::min(least_open, effective_minimum(*r));
    }
  if (whole_market) {
    WatchGroup g;
    g.floor = std::isnan(in.raw_floor) ? least_open : std::max(least_open, in.raw_floor);
    if (!std::isfinite(g.floor) || g.floor < 0) g.floor = 0;
    b.groups.push_back(std::move(g));
  }
  std::vector<std::string> tickers;
  std::unordered_set<std::string> seen;
  for (const Rule* r : rules)
    for (const std::string& t : r->scope.tickers)
      if (seen.insert(t).second) tickers.push_back(t);
  for (size_t at = 0; at < tickers.size() && b.groups.size() < kWatchGroups; at += kWatchGroupTickers) {
    WatchGroup g;
    g.tickers.assign(tickers.begin() + static_cast<ptrdiff_t>(at),
                     tickers.begin() + static_cast<ptrdiff_t>(std::min(at + kWatchGroupTickers, tickers.size())));
    const std::unordered_set<std::string> chunk(g.tickers.begin(), g.tickers.end());
    double floor = std::numeric_limits<double>::infinity();
    for (const Rule* r : rules)
      if (std::any_of(r->scope.tickers.begin(), r->scope.tickers.end(),
                      [&](const std::string& t) { return chunk.contains(t); }))
        floor = std::min(floor, effective_minimum(*r));
    g.floor = std::isfinite(floor) && floor > 0 ? floor : 0;
    b.groups.push_back(std::move(g));
  }
  for (const Rule* rp : rules) {
    const Rule& r = *rp;
    RuleWatch w;
    w.rule_id = r.id;
    if (r.scope.tickers.empty()) {
      if (std::isnan(in.raw_floor) || in.raw_floor <= effective_minimum(r)) {
        w.kind = RuleWatch::Kind::groups;
        w.groups = {0};
      } else {
        w.kind = RuleWatch::Kind::floor_only;
        w.groups = {0};
        w.stream_floor = in.raw_floor;
      }
    } else {
      w.kind = RuleWatch::Kind::groups;
      for (const std::string& t : r.scope.tickers) {
        std::optional<size_t> found;
        for (size_t i = 0; i < b.groups.size() && !found; ++i)
          if (std::find(b.groups[i].tickers.begin(), b.groups[i].tickers.end(), t) != b.groups[i].tickers.end())
            found = i;
        if (!found) {
          w.kind = RuleWatch::Kind::not_watched;
          w.groups.clear();
          break;
        }
        if (std::find(w.groups.begin(), w.groups.end(), *found) == w.groups.end()) w.groups.push_back(*found);
      }
    }
    b.coverage.push_back(std::move(w));
  }
  return b;
}

std::string alerts_watch_args(const WatchGroup& g) {
  boost::json::object o;
  o["last"] = 0;
  o["rate"] = g.rate;
  if (!g.tickers.empty()) {
    boost::json::array a;
    for (const std::string& t : g.tickers) a.emplace_back(t);
    o["symbols"] = std::move(a);
  }
  if (g.floor > 0) o["min_premium"] = g.floor;
  return boost::json::serialize(o);
}

namespace {

// The documents of the groups a coverage uses, in order (none when not watched).
std::vector<std::string> watch_keys_of(const WatchBuild& b, std::string_view rule_id) {
  std::vector<std::string> keys;
  for (const RuleWatch& w : b.coverage) {
    if (w.rule_id != rule_id) continue;
    if (w.kind != RuleWatch::Kind::not_watched)
      for (size_t g : w.groups)
        if (g < b.groups.size()) keys.push_back(alerts_watch_args(b.groups[g]));
    break;
  }
  return keys;
}

}  // namespace

bool rebuild_alert_watch_set(AlertsState& state, const WatchInputs& in, bool force) {
  AlertWatchSet& ws = state.watch;
  const bool mode = in.whole_tape && in.tape_started;
  const uint64_t bits = std::bit_cast<uint64_t>(in.raw_floor);
  if (!force && ws.built && ws.mode == mode && ws.floor_bits == bits && ws.rules == state.rules)
    return false;
  WatchBuild next = build_watch_set(state.rules, in);
  state.engine.floor = std::isfinite(in.raw_floor) && in.raw_floor > 0 ? in.raw_floor : 0;
  for (const Rule& r : state.rules) {
    if (!r.enabled) continue;
    const std::vector<std::string> old_keys = watch_keys_of(ws.current, r.id);
    const std::vector<std::string> new_keys = watch_keys_of(next, r.id);
    for (RuleDetector& d : state.engine.detectors)
      if (d.rule.id == r.id) {
        d.watched = !new_keys.empty();
        break;
      }
    if (ws.built && old_keys != new_keys && !old_keys.empty() && !new_keys.empty())
      restart_rule_watch(state.engine, r.id, GapReason::just_began, 0);
  }
  ws.current = std::move(next);
  ws.built = true;
  ws.mode = mode;
  ws.floor_bits = bits;
  ws.rules = state.rules;
  return true;
}

}  // namespace kova::alerts
