#include "native/src/update/push_plan.h"

#include <algorithm>
#include <set>

#include <boost/json.hpp>

#include "core/family/families.h"
#include "core/json/json.h"
#include "core/levels/device_levels.h"
#include "native/src/push/push_store.h"
#include "core/levels/device_levels_state.h"

namespace kova {
namespace {

bool push_doc_held_at(const PushPlanSources& src, std::string_view path) {
  if (src.doc_held) return src.doc_held(path);
  return push_doc_get(path) != nullptr;
}

uint64_t expiry_doc_count_at(const PushPlanSources& src, std::string_view root, std::string_view expiries) {
  return src.expiry_doc_count ? src.expiry_doc_count(root, expiries) : 0;
}

std::optional<std::string> levels_path_root_at(const PushPlanSources& src, std::string_view path) {
  return src.levels_path_root ? src.levels_path_root(path) : std::nullopt;
}

size_t position_in(const std::vector<std::string>& list, std::string_view root) {
  const auto it = std::find(list.begin(), list.end(), root);
  return it == list.end() ? list.size() : static_cast<size_t>(it - list.begin());
}

int64_t count_in(const std::vector<std::string>& list, std::string_view root) {
  return std::count(list.begin(), list.end(), root);
}

std::string chain_count_key(const DeviceLevelsRequest& r) { return r.root + "|" + r.expiries; }

struct LevelsRequestInfo {
  DeviceLevelsRequest request;
  bool present = false;
  uint64_t n = 0;
};

void add_unique(std::vector<std::string>& list, const std::string& root) {
  if (std::find(list.begin(), list.end(), root) == list.end()) list.push_back(root);
}

}  // namespace

std::function<uint64_t(std::string_view, std::string_view)> device_levels_doc_count(
    std::shared_ptr<const DeviceLevels> levels) {
  return [levels = std::move(levels)](std::string_view root, std::string_view expiries) -> uint64_t {
    return levels ? levels->device_levels_expiry_paths(root, expiries).size() : 0;
  };
}

std::optional<std::string> device_levels_path_root(std::string_view path) {
  const std::optional<LocalLevelsRequest> r = parse_local_levels_path(path);
  if (!r) return std::nullopt;
  return r->root;
}

std::vector<std::string> pane_levels_roots(const std::vector<PlannedRead>& reads) {
  std::vector<std::string> roots;
  std::set<std::string, std::less<>> seen;
  for (const PlannedRead& r : reads) {
    const std::string_view key = push_path_strip(r.path);
    if (!key.starts_with("/api/levels?") || !is_pushable_path(r.path)) continue;
    if (!seen.emplace(key).second) continue;
    const size_t at = key.find("symbol=");
    if (at == std::string_view::npos) continue;
    std::string_view symbol = key.substr(at + 7);
    symbol = symbol.substr(0, symbol.find('&'));
    const FamilyLookup f = family_of_ticker(symbol);
    if (f.family && f.family->futures_root) roots.emplace_back(*f.family->futures_root);
  }
  return roots;
}

std::vector<WantedFeed> plan_push_subscriptions(const std::vector<PlannedRead>& reads,
                                                const std::vector<std::string>& levels_roots,
                                                const PushPlanSources& src, int64_t now_ms) {
  // 1. Pane documents counted against the budget.
  std::set<std::string, std::less<>> counted;
  for (const PlannedRead& r : reads) {
    const std::string_view key = push_path_strip(r.path);
    if (!is_pushable_path(r.path)) continue;
    if (key.starts_with("/chain?") || key.starts_with("/expiries?") || key.starts_with("/chainbook?")) continue;
    counted.emplace(key);
  }
  // 2-3. The waiting levels requests and what is held for them.
  DeviceLevelsStore scratch;
  DeviceLevelsStore& levels = src.levels ? *src.levels : scratch;
  std::vector<DeviceLevelsRequest> taken;
  std::vector<std::string> recent;
  with_device_levels(levels, [&](DeviceLevelsState& s) {
    taken = std::move(s.pending);
    s.pending.clear();
    recent = s.recent_futures_roots;
  });
  std::vector<LevelsRequestInfo> infos;
  for (const DeviceLevelsRequest& r : taken) {
    LevelsRequestInfo info{r};
    info.present = push_doc_held_at(src, expiries_path(r.root));
    if (info.present) info.n = expiry_doc_count_at(src, r.root, r.expiries);
    infos.push_back(std::move(info));
  }
  // 4-5.
  int64_t budget = counted.size() > kPushBudget ? 0 : static_cast<int64_t>(kPushBudget - counted.size());
  const bool chain_refused = with_push_store([](PushStore& s) { return s.chain_refused; });

  with_device_levels(levels, [&](DeviceLevelsState& s) {
    std::vector<std::string> selected;
    if (!chain_refused) {
      // 6. By root: one claim per root, the recent roots first.
      std::stable_sort(infos.begin(), infos.end(), [&](const LevelsRequestInfo& a, const LevelsRequestInfo& b) {
        const size_t pa = position_in(recent, a.request.root), pb = position_in(recent, b.request.root);
        if (pa != pb) return pa < pb;
        return a.request.root < b.request.root;
      });
      std::set<std::string, std::less<>> roots_seen;
      for (const LevelsRequestInfo& info : infos) {
        if (!roots_seen.insert(info.request.root).second) continue;
        const int64_t c = count_in(levels_roots, info.request.root);
        if (c + budget <= 0) continue;
        selected.push_back(info.request.root);
        budget += c - 1;
      }
      s.expiries_roots.clear();
    } else {
      // 7. By chain documents: each root claims the documents it uses.
      for (const LevelsRequestInfo& info : infos)
        if (info.present) s.chain_counts[chain_count_key(info.request)] = info.n;
      const std::vector<std::string> before = s.selected_roots;
      const auto rank = [&](const LevelsRequestInfo& i) {
        const bool first = !recent.empty() && i.request.root == recent.front();
        const bool was = std::find(before.begin(), before.end(), i.request.root) != before.end();
        return std::make_tuple(!first, !was, position_in(recent, i.request.root));
      };
      std::stable_sort(infos.begin(), infos.end(), [&](const LevelsRequestInfo& a, const LevelsRequestInfo& b) {
        const auto ra = rank(a), rb = rank(b);
        if (ra != rb) return ra < rb;
        return a.request.root < b.request.root;
      });
      std::optional<std::string> fallback;
      for (const LevelsRequestInfo& info : infos) {
        const auto known = s.chain_counts.find(chain_count_key(info.request));
        if (known == s.chain_counts.end()) {
          if (!fallback) fallback = info.request.root;
          continue;
        }
        const auto k = static_cast<int64_t>(known->second);
        if (k == 0) continue;
        const int64_t c = count_in(levels_roots, info.request.root);
        if (c + budget < k + 1) continue;
        add_unique(selected, info.request.root);
        budget += c - k - 1;
      }
      s.expiries_roots = selected;
      if (fallback && budget > 0) s.expiries_roots.push_back(*fallback);
    }
    s.last_requests = taken;
    s.selected_roots = selected;
    s.one_book = !chain_refused;
  });

  // 8. The wanted documents, in order.
  std::vector<std::string> wanted;
  for (const PlannedRead& r : reads) {
    wanted.push_back(r.path);
    if (chain_refused && r.path.starts_with("local:levels/"))
      if (auto root = levels_path_root_at(src, r.path)) wanted.push_back(expiries_path(*root));
  }
  with_device_levels(levels, [&](DeviceLevelsState& s) {
    for (const std::string& root : s.expiries_roots) wanted.push_back(expiries_path(root));
  });

  // 9. The requests, within the budget, never a refused or busy key.
  std::vector<WantedFeed> out;
  with_push_store([&](PushStore& s) {
    std::erase_if(s.busy_keys, [&](const auto& e) { return e.second <= now_ms && now_ms - e.second >= kPushBusyMs; });
    std::set<std::string, std::less<>> taken_keys;
    for (const std::string& path : wanted) {
      if (out.size() >= kPushBudget) break;
      const std::string key(push_path_strip(path));
      if (!is_pushable_path(path)) continue;
      if (s.refused_keys.contains(key) || s.busy_keys.contains(key)) continue;
      if (!taken_keys.insert(key).second) continue;
      boost::json::object p;
      p["key"] = key;
      if (is_chain_push_path(key)) p["same_ms"] = parse_chainbook_path(key) ? 1000 : 2000;
      out.push_back(WantedFeed{"push", LiveFeedRequest{path, 0, "push", json::write(boost::json::value(p))}});
    }
    return 0;
  });
  return out;
}

}  // namespace kova
