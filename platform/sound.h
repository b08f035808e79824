#pragma once
// Short sounds (the alert chimes) played from complete WAV files held in
// memory, through SDL audio.

#include <cstdint>
#include <span>

#include "platform/error.h"

namespace kova {

enum class SoundOutcome {
  playing,    // handed to the audio device
  no_device,  // no audio device here: nothing is played and nothing printed
};

// Plays a complete WAV file image asynchronously; the bytes are copied, so
// the caller may free them at once. A new sound cuts off the one still
// playing; there is never a default system sound in place of a bad file.
// Errors: the bytes are not a WAV file SDL can read. Thread-safe.
Result<SoundOutcome> play_wav(std::span<const uint8_t> wav);

// Stops any sound and releases the audio device and SDL's audio subsystem
// (at exit, and in tests between audio drivers). The next play_wav opens
// them again.
void stop_sounds();

}  // namespace kova
