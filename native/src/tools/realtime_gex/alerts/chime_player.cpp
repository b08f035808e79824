#include "native/src/tools/realtime_gex/alerts/chime_player.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/sound.h"

namespace kova::tools::realtime_gex {

namespace {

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

}  // namespace

void play_chime_in_background(std::span<const uint8_t> wav) {
  chime_thread().post(std::vector<uint8_t>(wav.begin(), wav.end()));
}

void set_background_chime_player(std::function<void(const std::vector<uint8_t>&)> player) {
  chime_thread().set_player(std::move(player));
}

void wait_for_background_chimes() { chime_thread().wait_idle(); }

}  // namespace kova::tools::realtime_gex
