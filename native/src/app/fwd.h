#pragma once
// Names of the application model for headers that only pass it on.
#include <cstdint>

namespace kova {

struct App;
struct Task;
struct PaneState;
struct DeskWindow;
struct WindowSettings;
using WindowId = uint64_t;
using PaneId = uint64_t;
using Instant = int64_t;

}  // namespace kova
