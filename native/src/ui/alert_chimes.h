#pragma once
// The alert chimes: three short tones synthesised once into WAV files held in
// memory for the rest of the process, and played on a thread of their own, so
// the first play (which starts the audio system and opens the device) and
// every later one (which closes the previous device) never hold up a frame.
// The newest chime waiting replaces an older one that has not started.
// Silent where there is no audio device.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace kova::ui_sounds {

inline constexpr uint32_t kChimeSampleRate = 22050;

enum class Wave : uint8_t { Sine, Triangle };

// Appends n samples of a tone (10 ms rise, 20 ms fall) at amplitude a of full scale.
void append_tone(std::vector<int16_t>& samples, uint32_t n, float frequency, Wave wave, float amplitude);
// A complete mono 16-bit PCM WAV file of the samples.
std::vector<uint8_t> wav_file(std::span<const int16_t> samples, uint32_t sample_rate);

// The WAV bytes of chime 0 (rising), 1 (falling) or 2 (triple); any other
// index gives chime 0. The first call builds all three; thread-safe.
std::span<const uint8_t> alert_chime(uint32_t index);

// Plays a chime without waiting for it; no audio device means silence, never an error.
void play_alert_chime(uint32_t index);

// Hands a copy of a WAV to the chime thread and returns at once.
void play_chime_in_background(std::span<const uint8_t> wav);

// `player` replaces the system player while set (tests); the wait returns
// once the chime thread has handed every queued chime to the player.
void set_background_chime_player(std::function<void(const std::vector<uint8_t>&)> player);
void wait_for_background_chimes();

}  // namespace kova::ui_sounds
