#pragma once
// A window's kept prints, oldest first, in one ring. The first two prints
// live inside the queue itself, so a window of one or two prints touches no
// other memory; past that the ring moves to a heap buffer that doubles when
// full and halves when a quarter full, and clear() goes back to the two in
// place.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>

namespace kova::alerts {

struct KeptPrint {
  int64_t time_ms = 0;
  int64_t premium_cents = 0;
  double price = 0;
  int32_t size = 0;
  uint8_t side = 2;
};

class PrintQueue {
 public:
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = KeptPrint;
    using difference_type = std::ptrdiff_t;
    using pointer = const KeptPrint*;
    using reference = const KeptPrint&;
    const_iterator() = default;
    const_iterator(const PrintQueue* q, uint32_t i) : q_(q), i_(i) {}
    reference operator*() const { return (*q_)[i_]; }
    pointer operator->() const { return &(*q_)[i_]; }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator was = *this;
      ++i_;
      return was;
    }
    bool operator==(const const_iterator& o) const { return i_ == o.i_; }

   private:
    const PrintQueue* q_ = nullptr;
    uint32_t i_ = 0;
  };

  PrintQueue() = default;
  PrintQueue(const PrintQueue& o);
  PrintQueue& operator=(const PrintQueue& o);
  PrintQueue(PrintQueue&& o) noexcept;
  PrintQueue& operator=(PrintQueue&& o) noexcept;
  ~PrintQueue() = default;

  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  // The i-th oldest print; i < size().
  const KeptPrint& operator[](size_t i) const { return data()[(head_ + i) & (cap_ - 1)]; }
  const KeptPrint& front() const { return data()[head_]; }
  const KeptPrint& back() const { return (*this)[size_ - 1]; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size_}; }

  void push_back(const KeptPrint& k) {
    if (size_ == cap_) regrow(cap_ * 2);
    data()[(head_ + size_) & (cap_ - 1)] = k;
    ++size_;
  }
  // Puts `k` after the last print whose time is not later than its own
  // (at the end when none is later).
  void insert_in_time_order(const KeptPrint& k);
  // Drops the oldest print; the queue must not be empty.
  void pop_front() {
    head_ = (head_ + 1) & (cap_ - 1);
    --size_;
    if (cap_ > kShrinkFloor && size_ < cap_ / 4) regrow(cap_ / 2);
  }
  void clear();

 private:
  static constexpr uint32_t kInline = 2;
  // A heap buffer shrinks no further than this many prints.
  static constexpr uint32_t kShrinkFloor = 16;

  KeptPrint* data() { return heap_ ? heap_.get() : inline_; }
  const KeptPrint* data() const { return heap_ ? heap_.get() : inline_; }
  // Moves the prints to a heap buffer of `cap` (a power of two above the
  // inline room, at least size_) starting at 0.
  void regrow(uint32_t cap);

  std::unique_ptr<KeptPrint[]> heap_;
  uint32_t cap_ = kInline;  // a power of two
  uint32_t head_ = 0;
  uint32_t size_ = 0;
  KeptPrint inline_[kInline];
};

}  // namespace kova::alerts
