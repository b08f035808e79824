#pragma once
// A fired alert as the message handler and the banners read it; light, so
// that the application model can hold one.
#include <cstdint>
#include <optional>
#include <string>

namespace kova {

struct AlertEvent {
  std::string rule;
  std::string ticker;
  double strike = 0;
  std::string expiry;
  std::string right;  // "C" or "P"
  // What the engine knew when it fired (unset for alerts raised elsewhere):
  // the time (ms since 1970 UTC), the rule's author ("me", "kova", "agent"),
  // the replay day it fired in, and its worded line and caveat.
  int64_t at_ms = 0;
  std::string author;
  std::optional<std::string> replay_label;
  std::string line_en, line_ar;
  std::string caveat_en, caveat_ar;
};

}  // namespace kova
