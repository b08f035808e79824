#include "core/alerts/fingerprint_set.h"

namespace kova::alerts {

size_t FingerprintSet::probe(uint64_t fp) const {
  const size_t mask = slots_.size() - 1;
  size_t i = home(fp);
  while (slots_[i] != 0 && slots_[i] != fp) i = (i + 1) & mask;
  return i;
}

bool FingerprintSet::contains(uint64_t fp) const {
  if (fp == 0) return has_zero_;
  return !slots_.empty() && slots_[probe(fp)] == fp;
}

void FingerprintSet::grow() { rehash(slots_.empty() ? 1024 : slots_.size() * 2); }

void FingerprintSet::reserve(size_t n) {
  size_t want = 1024;
  while (want < n * 2) want *= 2;
  if (want > slots_.size()) rehash(want);
}

void FingerprintSet::rehash(size_t n) {
  std::vector<uint64_t> old = std::move(slots_);
  slots_.assign(n, 0);
  shift_ = 64 - static_cast<unsigned>(__builtin_ctzll(n));
  for (uint64_t fp : old)
    if (fp != 0) slots_[probe(fp)] = fp;
}

bool FingerprintSet::insert(uint64_t fp) {
  if (fp == 0) {
    if (has_zero_) return false;
    has_zero_ = true;
    ++size_;
    return true;
  }
  // At most half full: probes stay short.
  if ((size_ + 1) * 2 > slots_.size()) grow();
  const size_t i = probe(fp);
  if (slots_[i] == fp) return false;
  slots_[i] = fp;
  ++size_;
  return true;
}

bool FingerprintSet::erase(uint64_t fp) {
  if (fp == 0) {
    if (!has_zero_) return false;
    has_zero_ = false;
    --size_;
    return true;
  }
  if (slots_.empty()) return false;
  size_t i = probe(fp);
  if (slots_[i] != fp) return false;
  // Shifts back each later entry of the run that may sit in the hole.
  const size_t mask = slots_.size() - 1;
  for (size_t j = (i + 1) & mask; slots_[j] != 0; j = (j + 1) & mask) {
    const size_t k = home(slots_[j]);
    // The entry at j may move to i when its home is not cyclically in (i, j].
    const bool stays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
    if (stays) continue;
    slots_[i] = slots_[j];
    i = j;
  }
  slots_[i] = 0;
  --size_;
  return true;
}

void FingerprintSet::clear() {
  slots_.clear();
  size_ = 0;
  shift_ = 64;
  has_zero_ = false;
}

}  // namespace kova::alerts
