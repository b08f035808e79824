#pragma once
// A value behind its own lock: every reach goes through `with`, which holds
// the lock while `f` runs on the value and returns what `f` returns.
#include <mutex>

namespace kova {

template <class T>
class Locked {
 public:
  template <class F>
  decltype(auto) with(F&& f) {
    std::lock_guard lock(mu_);
    return f(value_);
  }

 private:
  std::mutex mu_;
  T value_{};
};

}  // namespace kova
