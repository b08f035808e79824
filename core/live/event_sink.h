#pragma once
// The events worker threads hand the application (the live connection, the
// tape threads, the decoders' stores), and the bounded channel that carries
// them: 512 events; an event that finds it full is dropped and counted, and no
// sender ever waits. The application adapts `CoreEvent` to its own messages.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

namespace kova::live {

enum class CoreEventKind : uint8_t {
  connection,           // `state`: 0 waiting, 1 connecting, 2 connected, 3 sign-in refused
  hello,                // `subs`, `wildcard_min_premium`
  feed_status,          // `feed_up`, `last_print_age_ms`
  alerts_fired,
  tape_changed,
  day_summary_changed,  // a day summary applied or refused, or chain books changed
  market_changed,       // the market snapshot changed
  push_changed,         // pushed documents or chain books changed; a connection ended
};

struct CoreEvent {
  CoreEventKind kind = CoreEventKind::tape_changed;
  uint8_t state = 0;
  uint32_t subs = 40;
  double wildcard_min_premium = 0;
  bool feed_up = false;
  std::optional<uint64_t> last_print_age_ms;
};

// Where worker threads post events. `post` never blocks and never fails
// towards the caller.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void post(CoreEvent event) = 0;
};

inline constexpr size_t kAppEventCapacity = 512;

// A bounded multi-producer channel of events. Thread-safe.
template <class T>
class BoundedEventChannel {
 public:
  explicit BoundedEventChannel(size_t capacity = kAppEventCapacity) : capacity_(capacity) {}

  // False (and counted as dropped) when full or closed.
  bool try_send(T event) {
    {
      std::lock_guard lock(mu_);
      if (closed_ || queue_.size() >= capacity_) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return false;
      }
      queue_.push_back(std::move(event));
    }
    ready_.notify_one();
    return true;
  }
  std::optional<T> try_receive() {
    std::lock_guard lock(mu_);
    return pop_locked();
  }
  // Waits at most `timeout` for an event (a real wait: the application's
  // thread blocks here only when it has nothing else to do).
  std::optional<T> receive_for(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mu_);
    ready_.wait_for(lock, timeout, [&] { return !queue_.empty() || closed_; });
    return pop_locked();
  }
  void close() {
    {
      std::lock_guard lock(mu_);
      closed_ = true;
    }
    ready_.notify_all();
  }
  size_t size() const {
    std::lock_guard lock(mu_);
    return queue_.size();
  }
  uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }
  size_t capacity() const { return capacity_; }

 private:
  std::optional<T> pop_locked() {
    if (queue_.empty()) return std::nullopt;
    T e = std::move(queue_.front());
    queue_.pop_front();
    return e;
  }
  const size_t capacity_;
  mutable std::mutex mu_;
  std::condition_variable ready_;
  std::deque<T> queue_;
  bool closed_ = false;
  std::atomic<uint64_t> dropped_{0};
};

// A sink that posts into a bounded channel.
class ChannelEventSink final : public EventSink {
 public:
  explicit ChannelEventSink(size_t capacity = kAppEventCapacity) : channel_(capacity) {}
  void post(CoreEvent event) override { channel_.try_send(event); }
  BoundedEventChannel<CoreEvent>& channel() { return channel_; }

 private:
  BoundedEventChannel<CoreEvent> channel_;
};

}  // namespace kova::live
