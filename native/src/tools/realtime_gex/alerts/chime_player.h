#pragma once
// Plays the workspace's chimes on a thread of their own, so the first play
// (which starts the audio system and opens the device) and every later one
// (which closes the previous device) never hold up a frame. The newest chime
// waiting replaces an older one that has not started.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace kova::tools::realtime_gex {

// Hands a copy of the WAV to the chime thread and returns at once.
void play_chime_in_background(std::span<const uint8_t> wav);

// Waits until the chime thread has handed every queued chime to `player`
// (tests); `player` replaces the system player while set.
void set_background_chime_player(std::function<void(const std::vector<uint8_t>&)> player);
void wait_for_background_chimes();

}  // namespace kova::tools::realtime_gex
