#include "core/playground/compute/budget.h"

#include <string>

namespace kova::playground {

ComputeBudget make_compute_budget(const Clock& clock, uint64_t allowed, int64_t ms) {
  ComputeBudget b;
  b.allowed = allowed;
  b.clock = &clock;
  int64_t now = clock.monotonic_ns();
  int64_t span = ms * 1'000'000;
  b.deadline_ns = now > INT64_MAX - span ? INT64_MAX : now + span;
  return b;
}

Result<void> charge_compute_budget(ComputeBudget& budget, uint64_t count) {
  if (count == 0) count = 1;
  budget.used = budget.used > UINT64_MAX - count ? UINT64_MAX : budget.used + count;
  if (budget.used > budget.allowed)
    return fail("the computation is too large (more than " + std::to_string(budget.allowed) +
                    " element operations): use fewer rows or simpler steps",
                ErrorKind::limit);
  if (budget.clock != nullptr && budget.clock->monotonic_ns() > budget.deadline_ns)
    return fail("the computation took too long: use fewer rows or simpler steps", ErrorKind::limit);
  return {};
}

}  // namespace kova::playground
