#include "core/alerts/print_queue.h"

#include <utility>

namespace kova::alerts {

PrintQueue::PrintQueue(const PrintQueue& o) { *this = o; }

PrintQueue& PrintQueue::operator=(const PrintQueue& o) {
  if (this == &o) return *this;
  clear();
  uint32_t cap = kInline;
  while (cap < o.size_) cap *= 2;
  if (cap > kInline) regrow(cap);
  for (const KeptPrint& k : o) push_back(k);
  return *this;
}

PrintQueue::PrintQueue(PrintQueue&& o) noexcept { *this = std::move(o); }

PrintQueue& PrintQueue::operator=(PrintQueue&& o) noexcept {
  if (this == &o) return *this;
  heap_ = std::move(o.heap_);
  cap_ = o.cap_;
  head_ = o.head_;
  size_ = o.size_;
  for (uint32_t i = 0; i < kInline; ++i) inline_[i] = o.inline_[i];
  o.cap_ = kInline;
  o.head_ = 0;
  o.size_ = 0;
  return *this;
}

void PrintQueue::regrow(uint32_t cap) {
  // Growth doubles from the inline room and shrinking stops at kShrinkFloor,
  // so the prints always move to a fresh heap buffer.
  auto fresh = std::make_unique_for_overwrite<KeptPrint[]>(cap);
  const KeptPrint* from = data();
  for (uint32_t i = 0; i < size_; ++i) fresh[i] = from[(head_ + i) & (cap_ - 1)];
  heap_ = std::move(fresh);
  cap_ = cap;
  head_ = 0;
}

void PrintQueue::insert_in_time_order(const KeptPrint& k) {
  uint32_t at = size_;
  while (at > 0 && (*this)[at - 1].time_ms > k.time_ms) --at;
  if (size_ == cap_) regrow(cap_ * 2);
  KeptPrint* d = data();
  const uint32_t mask = cap_ - 1;
  for (uint32_t i = size_; i > at; --i) d[(head_ + i) & mask] = d[(head_ + i - 1) & mask];
  d[(head_ + at) & mask] = k;
  ++size_;
}

void PrintQueue::clear() {
  heap_.reset();
  cap_ = kInline;
  head_ = 0;
  size_ = 0;
}

}  // namespace kova::alerts
