#pragma once
// The price-change flash: a cell blinks up or down for 800 ms when its value
// changes. One process-wide map behind a mutex.

#include <cstdint>
#include <string_view>

#include "toolkit/widget/event.h"

namespace kova::ui {

struct Flash {
  int8_t direction = 0;  // +1 up, -1 down, 0 none
  float strength = 0;    // 1 at the change, falling to 0 over 800 ms
  friend bool operator==(const Flash&, const Flash&) = default;
};

// Looks the cell up and records the value; a first sighting never flashes, nor does a NaN.
Flash value_change_flash(std::string_view cell_key, double value, Instant now);
// Entries kept (for tests and the memory log).
size_t value_flash_entries();

}  // namespace kova::ui
