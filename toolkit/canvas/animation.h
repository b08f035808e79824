#pragma once
// The redraw deadline animating canvases raise: ms since its origin (the
// clock's monotonic time when built) up to which some canvas still moves.
// The window host keeps one and repaints while it is ahead; a canvas program
// gets it from whoever builds the program (its view), and tests build their
// own on a manual clock. Thread-safe.

#include <atomic>
#include <cstdint>

#include "platform/clock.h"

namespace kova::ui {

class AnimationDeadline {
 public:
  // `clock` outlives the deadline.
  explicit AnimationDeadline(const Clock& clock);
  int64_t now_ms() const;
  // Raises the deadline to at least `ms_since_origin` (atomic maximum).
  void raise_until(int64_t ms_since_origin);
  int64_t until_ms() const { return until_.load(); }
  bool animating() const { return now_ms() < until_.load(); }

 private:
  const Clock* clock_;
  int64_t origin_ms_;
  std::atomic<int64_t> until_{0};
};

}  // namespace kova::ui
