#include "native/src/lab/lab_host.h"

#include <chrono>
#include <thread>

namespace kova {

void evaluate_lab_alerts() {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::seconds(20));
    // No approved lab proposals can exist before the lab is built in.
  }
}

}  // namespace kova
