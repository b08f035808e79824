#pragma once
// What the start-up hands the lab: the body of the "lab alerts" thread.

namespace kova {

// The body of the thread "lab alerts": every 20 s, the lab's approved alert
// proposals are checked against live levels. Never returns.
void evaluate_lab_alerts();

}  // namespace kova
