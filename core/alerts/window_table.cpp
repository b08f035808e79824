#include "core/alerts/window_table.h"

#include <cstring>
#include <stdexcept>

#include "core/base/hash.h"

namespace kova::alerts {

namespace {

// A freed entry is cold by the time a new key takes it (the sweeps free the
// least recently seen windows): the next one to be taken is asked for early.
void prefetch_entry(const WindowTable::Entry& entry) {
  const char* at = reinterpret_cast<const char*>(&entry);
  for (size_t off = 0; off < sizeof(WindowTable::Entry); off += 64) __builtin_prefetch(at + off);
}

}  // namespace

// Eight bytes a step: group keys are contract symbols of about twenty
// characters, where a byte-at-a-time hash is a long dependent chain.
uint64_t WindowTable::hash_key(std::string_view key) {
  uint64_t h = 0x9E3779B97F4A7C15ULL ^ key.size();
  const char* p = key.data();
  size_t n = key.size();
  while (n >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDULL;
    h ^= h >> 32;
    p += 8;
    n -= 8;
  }
  uint64_t w = 0;
  std::memcpy(&w, p, n);
  return mix64(h ^ w);
}

size_t WindowTable::find_cell(std::string_view key, uint64_t hash) const {
  if (cells_.empty()) return SIZE_MAX;
  const size_t mask = cells_.size() - 1;
  const uint64_t tag = hash & 0xFFFF'FFFF'0000'0000ULL;
  for (size_t i = home(hash);; i = (i + 1) & mask) {
    const uint64_t c = cells_[i];
    if (c == 0) return SIZE_MAX;
    if ((c & 0xFFFF'FFFF'0000'0000ULL) == tag && entries_[place_of(c)]->key() == key) return i;
  }
}

WindowTable::Entry* WindowTable::find(std::string_view key, uint64_t hash) {
  const size_t i = find_cell(key, hash);
  return i == SIZE_MAX ? nullptr : entries_[place_of(cells_[i])].get();
}

bool WindowTable::contains(std::string_view key) const { return find_cell(key, hash_key(key)) != SIZE_MAX; }

GroupWindow& WindowTable::at(std::string_view key) {
  Entry* e = find(key);
  if (!e) throw std::out_of_range("no window for the key");
  return e->window;
}

const GroupWindow& WindowTable::at(std::string_view key) const { return const_cast<WindowTable&>(*this).at(key); }

void WindowTable::grow() {
  const size_t n = cells_.empty() ? 64 : cells_.size() * 2;
  std::vector<uint64_t> old = std::move(cells_);
  cells_.assign(n, 0);
  shift_ = 64 - static_cast<unsigned>(__builtin_ctzll(n));
  const size_t mask = n - 1;
  for (uint64_t c : old) {
    if (c == 0) continue;
    size_t i = home(c);
    while (cells_[i] != 0) i = (i + 1) & mask;
    cells_[i] = c;
  }
}

WindowTable::Entry& WindowTable::insert(std::string_view key, uint64_t hash) {
  // At most half full: probes stay short.
  if ((size_ + 1) * 2 > cells_.size()) grow();
  uint32_t place;
  if (!free_.empty()) {
    place = free_.back();
    free_.pop_back();
  } else {
    place = static_cast<uint32_t>(entries_.size());
    entries_.push_back(std::make_unique<Entry>());
    entries_.back()->place = place;
  }
  Entry& e = *entries_[place];
  e.key_size = static_cast<uint32_t>(key.size());
  if (key.size() <= Entry::kKeyInPlace) {
    std::memcpy(e.key_in_place, key.data(), key.size());
    e.key_long.clear();
  } else {
    e.key_long.assign(key);
  }
  e.hash = hash;
  e.used = true;
  // As a new GroupWindow, field by field.
  GroupWindow& w = e.window;
  w.last_fired_ms.reset();
  w.last_held_ms.reset();
  w.prints.clear();
  w.bought_cents = 0;
  w.sold_cents = 0;
  w.total_cents = 0;
  w.contracts = 0;
  w.largest_cents = 0;
  w.last_seen_ms = 0;
  w.slot = kNoWindowSlot;
  w.largest_stale = false;
  const size_t mask = cells_.size() - 1;
  size_t i = home(hash);
  while (cells_[i] != 0) i = (i + 1) & mask;
  cells_[i] = cell_of(hash, place);
  ++size_;
  if (!free_.empty()) prefetch_entry(*entries_[free_.back()]);
  return e;
}

void WindowTable::erase(Entry& entry) {
  const size_t mask = cells_.size() - 1;
  const uint32_t place = entry.place;
  const uint64_t cell = cell_of(entry.hash, place);
  size_t i = home(entry.hash);
  while (cells_[i] != cell) i = (i + 1) & mask;
  // Shifts back each later cell of the run that may sit in the hole.
  for (size_t j = (i + 1) & mask; cells_[j] != 0; j = (j + 1) & mask) {
    const size_t k = home(cells_[j]);
    // The cell at j may move to i when its home is not cyclically in (i, j].
    const bool stays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
    if (stays) continue;
    cells_[i] = cells_[j];
    i = j;
  }
  cells_[i] = 0;
  entry.used = false;
  free_.push_back(place);
  --size_;
  if (!free_.empty()) prefetch_entry(*entries_[free_.back()]);
}

void WindowTable::clear() {
  cells_.clear();
  entries_.clear();
  free_.clear();
  size_ = 0;
  shift_ = 64;
}

}  // namespace kova::alerts
