#include "native/src/ui/alert_chimes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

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

// The process's one chime thread (started by the first chime); the newest
// waiting chime replaces an older one that has not started.
class ChimeThread {
 public:
  ~ChimeThread() {
    {
      std::lock_guard lock(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  void post(std::vector<uint8_t> wav) {
    {
      std::lock_guard lock(mu_);
      next_ = std::move(wav);
      if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    cv_.notify_all();
  }
  void set_player(std::function<void(const std::vector<uint8_t>&)> player) {
    std::lock_guard lock(mu_);
    player_ = std::move(player);
  }
  void wait_idle() {
    std::unique_lock lock(mu_);
    idle_cv_.wait(lock, [this] { return !next_ && !busy_; });
  }

 private:
  void run() {
    std::unique_lock lock(mu_);
    for (;;) {
      cv_.wait(lock, [this] { return stop_ || next_; });
      if (stop_) return;
      std::vector<uint8_t> wav = std::move(*next_);
      next_.reset();
      busy_ = true;
      const std::function<void(const std::vector<uint8_t>&)> player = player_;
      lock.unlock();
      if (player) player(wav);
      else (void)play_wav(wav);  // no device is silence
      lock.lock();
      busy_ = false;
      idle_cv_.notify_all();
    }
  }

  std::mutex mu_;
  std::condition_variable cv_, idle_cv_;
  std::optional<std::vector<uint8_t>> next_;
  std::function<void(const std::vector<uint8_t>&)> player_;
  bool busy_ = false;
  bool stop_ = false;
  std::thread thread_;
};

ChimeThread& chime_thread() {
  static ChimeThread t;
  return t;
}

}  // namespace alert_chimes_detail

std::span<const uint8_t> alert_chime(uint32_t index) {
  const auto& all = alert_chimes_detail::chimes();
  return all[index < all.size() ? index : 0];
}

void play_alert_chime(uint32_t index) { play_chime_in_background(alert_chime(index)); }

void play_chime_in_background(std::span<const uint8_t> wav) {
  alert_chimes_detail::chime_thread().post(std::vector<uint8_t>(wav.begin(), wav.end()));
}

void set_background_chime_player(std::function<void(const std::vector<uint8_t>&)> player) {
  alert_chimes_detail::chime_thread().set_player(std::move(player));
}

void wait_for_background_chimes() { alert_chimes_detail::chime_thread().wait_idle(); }

}  // namespace kova::ui_sounds
