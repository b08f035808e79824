#include "platform/sound.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace kova {
namespace {

// A valid 16-bit mono PCM WAV of `samples` samples at 22050 Hz.
std::vector<uint8_t> tiny_wav(uint32_t samples) {
  std::vector<uint8_t> w;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) w.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    w.push_back(static_cast<uint8_t>(v));
    w.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto tag = [&](const char* t) { w.insert(w.end(), t, t + 4); };
  const uint32_t data = samples * 2;
  tag("RIFF"); u32(36 + data); tag("WAVE");
  tag("fmt "); u32(16); u16(1); u16(1); u32(22050); u32(44100); u16(2); u16(16);
  tag("data"); u32(data);
  for (uint32_t i = 0; i < samples; ++i) u16(static_cast<uint16_t>((i % 50) * 300));
  return w;
}

// Sets SDL's audio driver for the scope and releases the audio afterwards.
class AudioDriver {
 public:
  explicit AudioDriver(const char* driver) {
    if (const char* v = std::getenv("SDL_AUDIODRIVER")) old_ = v;
    ::setenv("SDL_AUDIODRIVER", driver, 1);
    stop_sounds();
  }
  ~AudioDriver() {
    stop_sounds();
    if (old_) ::setenv("SDL_AUDIODRIVER", old_->c_str(), 1);
    else ::unsetenv("SDL_AUDIODRIVER");
  }

 private:
  std::optional<std::string> old_;
};

TEST(Sound, PlaysOnTheDummyDeviceAndCutsThePreviousSound) {
  AudioDriver driver("dummy");
  auto wav = tiny_wav(4000);
  EXPECT_EQ(play_wav(wav).value(), SoundOutcome::playing);
  EXPECT_EQ(play_wav(tiny_wav(10)).value(), SoundOutcome::playing);
  wav.assign(wav.size(), 0);  // the bytes were copied
}

TEST(Sound, RefusesWhatIsNotAWavFile) {
  AudioDriver driver("dummy");
  auto good = tiny_wav(100);
  std::vector<uint8_t> cut(good.begin(), good.begin() + 30);
  std::vector<uint8_t> wrong_magic = good;
  wrong_magic[0] = 'X';
  for (const auto& bad : {std::vector<uint8_t>{}, cut, wrong_magic}) {
    auto r = play_wav(bad);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, "the sound is not a WAV file that can be played");
  }
}

TEST(Sound, NoDeviceIsSilent) {
  AudioDriver driver("no-such-driver");
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  auto r = play_wav(tiny_wav(100));
  auto again = play_wav(tiny_wav(100));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, SoundOutcome::no_device);
  EXPECT_EQ(again.value(), SoundOutcome::no_device);
}

TEST(Sound, WithoutAnyAudioServiceNothingIsTried) {
  // On a machine with a sound card ALSA would really play; this covers the
  // headless case, where trying ALSA would print its errors.
  if (std::filesystem::exists("/dev/snd")) GTEST_SKIP() << "this machine has sound devices";
  AudioDriver driver("dummy");
  ::unsetenv("SDL_AUDIODRIVER");
  std::optional<std::string> runtime, pulse;
  if (const char* v = std::getenv("XDG_RUNTIME_DIR")) runtime = v;
  if (const char* v = std::getenv("PULSE_SERVER")) pulse = v;
  ::setenv("XDG_RUNTIME_DIR", "/nonexistent-runtime-dir", 1);
  ::unsetenv("PULSE_SERVER");
  testing::internal::CaptureStderr();
  auto r = play_wav(tiny_wav(100));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(r.value(), SoundOutcome::no_device);
  if (runtime) ::setenv("XDG_RUNTIME_DIR", runtime->c_str(), 1);
  else ::unsetenv("XDG_RUNTIME_DIR");
  if (pulse) ::setenv("PULSE_SERVER", pulse->c_str(), 1);
}

}  // namespace
}  // namespace kova
