#pragma once
// The single-instance step of the start: a second copy brings the first
// copy's windows to the front and ends; a copy that runs without a window is
// closed at the member's request.
#include <functional>
#include <optional>
#include <vector>

#include "platform/instance_guard.h"
#include "platform/process.h"

namespace kova {

class StartUi;

// What the step needs from the system, so it can be driven in tests.
struct InstanceDeps {
  // Takes the guard: true when this process is the first copy.
  std::function<bool()> claim;
  // Asks the copy holding the guard to bring its windows forward: how many,
  // or kStillStarting while that copy has no window yet.
  std::function<int()> bring_other_to_front;
  std::function<std::vector<RunningCopy>()> running_copies;
  std::function<void(const RunningCopy&)> end_copy;
  std::function<void(int ms)> sleep;
  std::function<bool()> software_in_force;
};

InstanceDeps system_instance_deps();

// Runs the step. Nothing when the start goes on; otherwise the exit status.
std::optional<int> run_single_instance_guard(const InstanceDeps& deps, StartUi& ui);

}  // namespace kova
