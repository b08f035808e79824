#pragma once
// How often a device levels read is expected to refresh, for the pane chips'
// staleness: quickly while one of the expiries the read uses is held live,
// slowly otherwise.
#include <cstdint>
#include <string_view>

namespace kova {

class DeviceLevels;

// The refresh interval (ms) expected of `path`: 10,000 for a path that is not
// a device levels path or while the pushed chain books are refused; 8,000
// while no live expiry keys are wanted for its root; 2,000 when a wanted key's
// expiry document is held and is one of the expiries the path selects;
// otherwise 300,000.
// With no engine (null) a device levels path reads as wanting no live keys.
int64_t local_levels_path_age(const DeviceLevels* levels, std::string_view path);

}  // namespace kova
