#include "toolkit/canvas/animation.h"

namespace kova::ui {

AnimationDeadline::AnimationDeadline(const Clock& clock) : clock_(&clock), origin_ms_(clock.monotonic_ms()) {}

int64_t AnimationDeadline::now_ms() const { return clock_->monotonic_ms() - origin_ms_; }

void AnimationDeadline::raise_until(int64_t ms) {
  int64_t cur = until_.load();
  while (ms > cur && !until_.compare_exchange_weak(cur, ms)) {
  }
}

}  // namespace kova::ui
