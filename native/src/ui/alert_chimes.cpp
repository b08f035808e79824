#include "native/src/ui/alert_chimes.h"

#include <array>
#include <cmath>
#include <mutex>

#include "platform/sound.h"

namespace kova::ui_sounds {

void append_tone(std::vector<int16_t>& out, uint32_t n, float f, Wave wave, float a) {
  const float rate = float(kChimeSampleRate);
  for (uint32_t i = 0; i < n; ++i) {
    const float r = float(n - i);
    const float x = float(i) * f / rate;
    const float phase = x - std::floor(x);
    const float w = wave == Wave::Sine ? std::sin(2.0f * 3.14159265358979f * phase) : std::fabs(phase - 0.5f) * 4.0f - 1.0f;
    const float env = std::min(float(i) / 220.5f, 1.0f) * std::min(r / 441.0f, 1.0f);
    const float v = std::clamp(env * w * a * 32767.0f, -32768.0f, 32767.0f);
    out.push_back(int16_t(v));  // truncated toward zero
  }
}

std::vector<uint8_t> wav_file(std::span<const int16_t> samples, uint32_t rate) {
  std::vector<uint8_t> out;
  const uint32_t data = uint32_t(samples.size() * 2);
  out.reserve(44 + data);
  auto text = [&](std::string_view s) { out.insert(out.end(), s.begin(), s.end()); };
  auto u32 = [&](uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(uint8_t(v >> (8 * k)));
  };
  auto u16 = [&](uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  };
  text("RIFF");
  u32(36 + data);
  text("WAVE");
  text("fmt ");
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  text("data");
  u32(data);
  for (int16_t s : samples) u16(uint16_t(s));
  return out;
}

namespace alert_chimes_detail {

std::array<std::vector<uint8_t>, 3> build() {
  std::vector<int16_t> rising, falling, triple;
  append_tone(rising, 3969, 660, Wave::Sine, 0.14f);
  append_tone(rising, 3969, 880, Wave::Sine, 0.14f);
  append_tone(falling, 3969, 520, Wave::Sine, 0.14f);
  append_tone(falling, 3969, 392, Wave::Sine, 0.14f);
  for (int k = 0; k < 3; ++k) {
    append_tone(triple, 3087, 880, Wave::Triangle, 0.26f);
    append_tone(triple, 3087, 587, Wave::Triangle, 0.26f);
    triple.insert(triple.end(), 1764, int16_t(0));
  }
  return {wav_file(rising, kChimeSampleRate), wav_file(falling, kChimeSampleRate), wav_file(triple, kChimeSampleRate)};
}

const std::array<std::vector<uint8_t>, 3>& chimes() {
  static const std::array<std::vector<uint8_t>, 3> built = build();  // built once, even under concurrent first calls
  return built;
}

}  // namespace alert_chimes_detail

std::span<const uint8_t> alert_chime(uint32_t index) {
  const auto& all = alert_chimes_detail::chimes();
  return all[index < all.size() ? index : 0];
}

void play_alert_chime(uint32_t index) {
  // play_wav copies the bytes and returns at once; a missing device is reported as no_device.
  (void)play_wav(alert_chime(index));
}

}  // namespace kova::ui_sounds
