#pragma once
// A set of print fingerprints in one open-addressed table (linear probing,
// backward-shift erase): the engine's duplicate check looks one up, adds one
// and drops the oldest on every print, so it avoids a node per entry.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kova::alerts {

class FingerprintSet {
 public:
  bool contains(uint64_t fp) const;
  // Adds `fp`; false when it was already held.
  bool insert(uint64_t fp);
  // Removes `fp`; false when it was not held.
  bool erase(uint64_t fp);
  size_t size() const { return size_; }
  // Makes room for `n` fingerprints at once, so adding up to that many
  // needs no step-by-step growth (no effect on the contents).
  void reserve(size_t n);
  void clear();
  // Asks the processor to load the slot where a look-up of `fp` starts (no
  // effect on the contents).
  void prefetch(uint64_t fp) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[home(fp)]);
  }

 private:
  size_t home(uint64_t fp) const { return static_cast<size_t>((fp * 0x9E3779B97F4A7C15ULL) >> shift_); }
  // The slot holding `fp`, or the empty slot ending its probe.
  size_t probe(uint64_t fp) const;
  void grow();
  void rehash(size_t slots);

  std::vector<uint64_t> slots_;  // 0: empty (the fingerprint 0 is `has_zero_`)
  size_t size_ = 0;              // with the fingerprint 0
  unsigned shift_ = 64;
  bool has_zero_ = false;
};

}  // namespace kova::alerts
