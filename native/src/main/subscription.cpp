#include "native/src/main/subscription.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>

#include "native/src/app/app_clock.h"

namespace kova {

namespace subscription_detail {

bool probe(const std::function<bool()>& f) { return f && f(); }

}  // namespace subscription_detail

SubscriptionBatch app_subscription(const App& app, const SubscriptionProbes& probes) {
  namespace d = subscription_detail;
  const Instant now = app_now();
  SubscriptionBatch b;
  b.timers.push_back({5'000, msg::HousekeepingTick{}});
  if (!app.banners.empty() || !app.toasts.empty() || app.alert_events_pending) {
    b.timers.push_back({1'000, msg::BannerTick{}});
  }
  if (d::probe(probes.strip_price_moving)) b.timers.push_back({200, msg::Repaint{}});
  if (d::probe(probes.animating)) b.timers.push_back({33, msg::Repaint{}});
  if (now < app.tick_deadline.next || d::probe(probes.flash_fading)) b.timers.push_back({33, msg::Idle{}});
  if (!app.access_token.empty() && app.notice_accepted) b.timers.push_back({1'000, msg::SessionDayTick{}});
  if (app.live_state == 2) b.timers.push_back({1'000, msg::StatusTick{}});
  // The shortest re-planning period any open pane's tool asks for.
  uint64_t replan = 0;
  for (const auto& [wid, w] : app.windows) {
    for (const auto& [pid, p] : w.panes) {
      const uint64_t ms = p.tool ? (*p.tool)->replan_ms() : 0;
      if (ms > 0) replan = replan == 0 ? ms : std::min(replan, ms);
    }
  }
  if (replan > 0) b.timers.push_back({static_cast<int64_t>(replan), msg::PlanReads{}});
  return b;
}

void TimerSet::sync(const std::vector<TimerSpec>& timers, int64_t now_ms) {
  std::set<std::pair<int64_t, std::size_t>> wanted;
  for (const TimerSpec& t : timers) {
    const auto key = t.key();
    if (!wanted.insert(key).second) continue;
    auto it = timers_.find(key);
    if (it == timers_.end()) {
      timers_.emplace(key, Running{t, now_ms + t.period_ms});
    } else {
      it->second.spec = t;
    }
  }
  std::erase_if(timers_, [&](const auto& kv) { return !wanted.contains(kv.first); });
}

std::vector<Message> TimerSet::take_due(int64_t now_ms) {
  std::vector<Message> out;
  for (auto& [key, r] : timers_) {
    if (r.next_ms > now_ms) continue;
    out.push_back(r.spec.message);
    r.next_ms += r.spec.period_ms;
    if (r.next_ms <= now_ms) r.next_ms = now_ms + r.spec.period_ms;
  }
  return out;
}

std::optional<int64_t> TimerSet::next_due() const {
  std::optional<int64_t> best;
  for (const auto& [key, r] : timers_) {
    if (!best || r.next_ms < *best) best = r.next_ms;
  }
  return best;
}

}  // namespace kova
