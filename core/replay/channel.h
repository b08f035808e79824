#pragma once
// An unbounded first-in-first-out channel between threads. The receiving end
// sees the channel closed once every sender is gone and the queue is empty;
// a sender sees it closed once the receiver is gone.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace kova::replay {

template <class T>
struct ChannelState {
  std::mutex mu;
  std::condition_variable cv;
  std::deque<T> items;
  size_t senders = 1;
  bool receiver = true;
};

template <class T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<ChannelState<T>> s) : s_(std::move(s)) {}
  Sender(const Sender& o) : s_(o.s_) {
    std::lock_guard g(s_->mu);
    s_->senders += 1;
  }
  Sender(Sender&& o) noexcept = default;
  Sender& operator=(const Sender&) = delete;
  Sender& operator=(Sender&&) = delete;
  ~Sender() {
    if (!s_) return;
    {
      std::lock_guard g(s_->mu);
      s_->senders -= 1;
    }
    s_->cv.notify_all();
  }
  // False when the receiver is gone (the item is dropped).
  bool send(T item) {
    {
      std::lock_guard g(s_->mu);
      if (!s_->receiver) return false;
      s_->items.push_back(std::move(item));
    }
    s_->cv.notify_one();
    return true;
  }

 private:
  std::shared_ptr<ChannelState<T>> s_;
};

template <class T>
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<ChannelState<T>> s) : s_(std::move(s)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver(const Receiver&) = delete;
  ~Receiver() {
    if (!s_) return;
    std::lock_guard g(s_->mu);
    s_->receiver = false;
    s_->items.clear();
  }
  // The next item; none once every sender is gone and nothing is left.
  std::optional<T> recv() {
    std::unique_lock lk(s_->mu);
    s_->cv.wait(lk, [&] { return !s_->items.empty() || s_->senders == 0; });
    return take_locked();
  }
  // The same, waiting at most `timeout` of real time.
  std::optional<T> recv_for(std::chrono::milliseconds timeout) {
    std::unique_lock lk(s_->mu);
    s_->cv.wait_for(lk, timeout, [&] { return !s_->items.empty() || s_->senders == 0; });
    return take_locked();
  }
  bool closed() const {
    std::lock_guard g(s_->mu);
    return s_->items.empty() && s_->senders == 0;
  }

 private:
  std::optional<T> take_locked() {
    if (s_->items.empty()) return std::nullopt;
    T item = std::move(s_->items.front());
    s_->items.pop_front();
    return item;
  }
  std::shared_ptr<ChannelState<T>> s_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto s = std::make_shared<ChannelState<T>>();
  return {Sender<T>(s), Receiver<T>(s)};
}

}  // namespace kova::replay
