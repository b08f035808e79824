#pragma once
// A fired alert as the message handler and the banners read it; light, so
// that the application model can hold one.
#include <string>

namespace kova {

struct AlertEvent {
  std::string rule;
  std::string ticker;
  double strike = 0;
  std::string expiry;
  std::string right;  // "C" or "P"
};

}  // namespace kova
