#pragma once
// The two channels through which other threads reach the application: the
// application event stream (`AppChannels::post_event`) and the agents' posts
// (`AppChannels::post_agent`). The event stream holds at most 512 events (a send that
// finds it full is dropped and counted, so no worker thread ever waits on the
// window loop); the agents' posts are unbounded. The receiving end is taken
// once by the application's subscription, and sending is dropped while no
// receiver is installed.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "core/live/event_sink.h"
#include "native/src/app/agent_post.h"
#include "native/src/live/live_event.h"

namespace kova {

template <class T>
class EventChannel {
 public:
  static constexpr size_t kUnbounded = std::numeric_limits<size_t>::max();
  explicit EventChannel(size_t capacity = kUnbounded) : queue_(capacity) {}

  // The receiving end: drains what was sent.
  class Receiver {
   public:
    explicit Receiver(std::shared_ptr<EventChannel> ch) : ch_(std::move(ch)) {}
    std::vector<T> drain() { return ch_->drain_all(); }

   private:
    std::shared_ptr<EventChannel> ch_;
  };

  // Sends; dropped unless a receiver is open. Calls the waker after queueing.
  void send(T item) {
    std::function<void()> wake;
    {
      std::lock_guard lock(mu_);
      if (!open_) return;
      if (!queue_.try_send(std::move(item))) return;
      wake = waker_;
    }
    if (wake) wake();
  }

  // Opens the channel (from then on sends are kept) and puts the receiving end
  // in the slot; a second call keeps the first receiver.
  void open() {
    std::lock_guard lock(mu_);
    if (open_) return;
    open_ = true;
    slot_filled_ = true;
  }

  // Takes the receiving end out of the slot, once; nothing when empty.
  std::unique_ptr<Receiver> take(const std::shared_ptr<EventChannel>& self) {
    std::lock_guard lock(mu_);
    if (!slot_filled_) return nullptr;
    slot_filled_ = false;
    return std::make_unique<Receiver>(self);
  }

  // Closes the channel: later sends are dropped, queued items discarded.
  void close() {
    std::lock_guard lock(mu_);
    open_ = false;
    slot_filled_ = false;
    while (queue_.try_receive()) {
    }
  }

  // Events dropped because the channel was full.
  uint64_t dropped() const { return queue_.dropped(); }
  size_t capacity() const { return queue_.capacity(); }

  // Called after every send (thread-safe wake-up of the main loop).
  void set_waker(std::function<void()> waker) {
    std::lock_guard lock(mu_);
    waker_ = std::move(waker);
  }

 private:
  std::vector<T> drain_all() {
    std::lock_guard lock(mu_);
    std::vector<T> out;
    while (auto item = queue_.try_receive()) out.push_back(std::move(*item));
    return out;
  }

  std::mutex mu_;
  bool open_ = false;
  bool slot_filled_ = false;
  live::BoundedEventChannel<T> queue_;
  std::function<void()> waker_;
};

// Bounded at live::kAppEventCapacity (512).
using AppEventChannel = EventChannel<LiveEvent>;
using AgentPostChannel = EventChannel<AgentPost>;

// The two channels of one application: built with its `Services`, opened by
// the loop, their receiving ends taken by the subscription. Senders copy the
// shared pointers (or `post_event`) into the threads that post.
struct AppChannels {
  std::shared_ptr<AppEventChannel> events = std::make_shared<AppEventChannel>(live::kAppEventCapacity);
  std::shared_ptr<AgentPostChannel> agent_posts = std::make_shared<AgentPostChannel>();
  // A sender onto `events` for worker threads.
  AppPost post_event() const {
    return [ch = events](LiveEvent e) { ch->send(std::move(e)); };
  }
  // A sender onto `agent_posts` for the agents' server and jobs.
  AgentPostSend post_agent() const {
    return [ch = agent_posts](AgentPost p) { ch->send(std::move(p)); };
  }
};

}  // namespace kova
