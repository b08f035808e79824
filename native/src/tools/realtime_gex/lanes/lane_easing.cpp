#include "native/src/tools/realtime_gex/lanes/lane_easing.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace kova::tools::realtime_gex {

namespace lane_easing_detail {

std::mutex g_hooks_lock;
std::shared_ptr<const AnimationHooks> g_hooks;  // under g_hooks_lock
std::atomic<int64_t> g_until{0};

std::shared_ptr<const AnimationHooks> hooks() {
  std::lock_guard guard(g_hooks_lock);
  return g_hooks;
}

int64_t steady_ms() {
  using namespace std::chrono;
  static const auto origin = steady_clock::now();
  return duration_cast<milliseconds>(steady_clock::now() - origin).count();
}

struct Ease {
  double from_calls = 0, from_puts = 0, to_calls = 0, to_puts = 0;
  int64_t start = 0;
};
struct EaseCache {
  std::mutex lock;
  std::unordered_map<std::string, std::unordered_map<uint64_t, Ease>> lanes;
};
EaseCache& ease_cache() {
  static EaseCache cache;
  return cache;
}

bool differs(double a, double b) { return !(a == b); }

}  // namespace lane_easing_detail

void set_gex_animation_hooks(AnimationHooks hooks) {
  auto shared = std::make_shared<const AnimationHooks>(std::move(hooks));
  std::lock_guard guard(lane_easing_detail::g_hooks_lock);
  lane_easing_detail::g_hooks = std::move(shared);
}

int64_t gex_animation_now_ms() {
  const auto h = lane_easing_detail::hooks();
  return h && h->now_ms ? h->now_ms() : lane_easing_detail::steady_ms();
}

void raise_gex_animation_until(int64_t ms) {
  auto& until = lane_easing_detail::g_until;
  int64_t cur = until.load();
  while (ms > cur && !until.compare_exchange_weak(cur, ms)) {
  }
  if (const auto h = lane_easing_detail::hooks(); h && h->raise_until) h->raise_until(ms);
}

int64_t gex_animation_until_ms() { return lane_easing_detail::g_until.load(); }

std::string lane_easing_key(std::string_view symbol, const StrikeLane& lane) {
  return std::string(symbol) + "|" + std::string(lane_kind_key(lane.kind)) + "|" + lane.title + "|" + lane.subtitle;
}

bool ease_lane_rows(const std::string& key, std::span<StrikeLaneRow> rows, int64_t now) {
  namespace d = lane_easing_detail;
  d::EaseCache& cache = d::ease_cache();
  std::lock_guard guard(cache.lock);
  if (cache.lanes.size() > 64) cache.lanes.clear();
  auto& lane = cache.lanes[key];
  bool moving = false;
  for (StrikeLaneRow& row : rows) {
    const auto [it, added] = lane.try_emplace(strike_bits_of(row.strike));
    d::Ease& e = it->second;
    if (added) {
      e = {row.calls, row.puts, row.calls, row.puts, now - kLaneEaseMs};
      continue;
    }
    const double k = std::clamp(static_cast<double>(now - e.start) / kLaneEaseMs, 0.0, 1.0);
    const double eased = 1 - std::pow(1 - k, 3);
    const double shown_calls = e.from_calls + (e.to_calls - e.from_calls) * eased;
    const double shown_puts = e.from_puts + (e.to_puts - e.from_puts) * eased;
    if (d::differs(row.calls, e.to_calls) || d::differs(row.puts, e.to_puts)) {
      e = {shown_calls, shown_puts, row.calls, row.puts, now};
      row.calls = shown_calls;
      row.puts = shown_puts;
      moving = true;
    } else if (k < 1) {
      row.calls = shown_calls;
      row.puts = shown_puts;
      moving = true;
    }
  }
  if (moving) raise_gex_animation_until(now + 360);
  return moving;
}

void clear_lane_easing() {
  auto& cache = lane_easing_detail::ease_cache();
  std::lock_guard guard(cache.lock);
  cache.lanes.clear();
}

}  // namespace kova::tools::realtime_gex
