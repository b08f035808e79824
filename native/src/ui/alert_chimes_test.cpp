#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "native/src/ui/alert_chimes.h"
#include "platform/sound.h"

namespace kova::ui_sounds {
namespace {

uint32_t u32_at(std::span<const uint8_t> b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
int16_t sample(std::span<const uint8_t> b, size_t i) { return int16_t(uint16_t(b[44 + 2 * i]) | uint16_t(b[45 + 2 * i]) << 8); }

TEST(AlertChimes, WavHeadersAndLengths) {
  const struct {
    uint32_t index;
    uint32_t data;
  } cases[] = {{0, 15876}, {1, 15876}, {2, 47628}};
  for (const auto& c : cases) {
    const auto w = alert_chime(c.index);
    ASSERT_EQ(w.size(), 44 + c.data);
    EXPECT_EQ(std::memcmp(w.data(), "RIFF", 4), 0);
    EXPECT_EQ(u32_at(w, 4), 36 + c.data);
    EXPECT_EQ(std::memcmp(w.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(u32_at(w, 16), 16u);
    EXPECT_EQ(u32_at(w, 20), 1u | (1u << 16));  // PCM, one channel
    EXPECT_EQ(u32_at(w, 24), 22050u);
    EXPECT_EQ(u32_at(w, 28), 44100u);
    EXPECT_EQ(u32_at(w, 32), 2u | (16u << 16));
    EXPECT_EQ(std::memcmp(w.data() + 36, "data", 4), 0);
    EXPECT_EQ(u32_at(w, 40), c.data);
  }
  EXPECT_EQ(alert_chime(0).data(), alert_chime(0).data()) << "built once";
}

TEST(AlertChimes, SamplesFollowTheEnvelope) {
  const auto w = alert_chime(0);
  EXPECT_EQ(sample(w, 0), 0);     // first sample of the first tone
  EXPECT_EQ(sample(w, 3969), 0);  // first sample of the second tone
  int peak = 0;
  for (size_t i = 0; i < 7938; ++i) peak = std::max(peak, std::abs(int(sample(w, i))));
  EXPECT_GT(peak, 4000);
  EXPECT_LE(peak, int(0.14f * 32767) + 1);
  // Sample 100 of the rising chime: envelope 100/220.5, sine of 660 Hz.
  const float x = 100.0f * 660.0f / 22050.0f;
  const float expected = std::min(100.0f / 220.5f, 1.0f) * std::sin(2.0f * 3.14159265358979f * (x - std::floor(x))) * 0.14f * 32767.0f;
  EXPECT_EQ(sample(w, 100), int16_t(expected));
  const auto t = alert_chime(2);
  for (size_t i = 6174; i < 6174 + 1764; ++i) ASSERT_EQ(sample(t, i), 0) << i;  // the pause
}

TEST(AlertChimes, PlayingWithoutADeviceIsSilent) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  play_alert_chime(1);  // returns at once, never throws or blocks
  wait_for_background_chimes();
  stop_sounds();
  unsetenv("SDL_AUDIODRIVER");
}

TEST(AlertChimes, PlayOffTheCallingThreadAndTheNewestLast) {
  std::mutex mu;
  std::vector<std::vector<uint8_t>> played;
  std::vector<std::thread::id> threads;
  set_background_chime_player([&](const std::vector<uint8_t>& wav) {
    std::lock_guard lock(mu);
    played.push_back(wav);
    threads.push_back(std::this_thread::get_id());
  });
  const std::vector<uint8_t> a{1, 2}, b{3}, c{4, 5, 6};
  play_chime_in_background(a);
  play_chime_in_background(b);
  play_chime_in_background(c);
  wait_for_background_chimes();
  set_background_chime_player({});
  std::lock_guard lock(mu);
  ASSERT_FALSE(played.empty());
  EXPECT_LE(played.size(), 3u);  // a chime not yet started gives way to a newer one
  EXPECT_EQ(played.back(), c);
  for (const std::thread::id& id : threads) EXPECT_NE(id, std::this_thread::get_id());
}

}  // namespace
}  // namespace kova::ui_sounds
