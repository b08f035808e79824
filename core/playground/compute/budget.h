#pragma once
// The compute budget of one refresh: every place that does work in proportion
// to rows charges the element operations it is about to do, and the budget
// refuses the work once the count or the time is used up. A budget belongs to
// one evaluating thread and is changed without locking.

#include <cstdint>

#include "platform/clock.h"
#include "platform/error.h"

namespace kova::playground {

struct ComputeBudget {
  uint64_t used = 0;                 // element operations charged so far (saturating)
  uint64_t allowed = 8'000'000;      // the ceiling; reaching it exactly is accepted
  int64_t deadline_ns = INT64_MAX;   // a point of `clock`'s monotonic time
  const Clock* clock = nullptr;      // none: the deadline is never checked
};

// The refresh budget: `allowed` operations and a deadline `ms` after now on
// the clock's monotonic time. The clock must outlive the budget.
ComputeBudget make_compute_budget(const Clock& clock, uint64_t allowed = 8'000'000, int64_t ms = 250);

// Adds `count` (0 counting as 1, saturating at the largest value) and keeps the
// total even when it then fails. Fails (kind limit) with
// "the computation is too large (more than <allowed> element operations): use
// fewer rows or simpler steps" when the total passes `allowed`, otherwise with
// "the computation took too long: use fewer rows or simpler steps" when the
// monotonic clock is past the deadline. The count is tested before the time.
Result<void> charge_compute_budget(ComputeBudget& budget, uint64_t count);

// a × b, saturating at the largest value: charges are worked out with it so a
// huge table never wraps a charge round to a small number.
constexpr uint64_t sat_mul(uint64_t a, uint64_t b) {
  uint64_t r = 0;
  return __builtin_mul_overflow(a, b, &r) ? UINT64_MAX : r;
}

}  // namespace kova::playground
