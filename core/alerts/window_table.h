#pragma once
// A rule's windows by group key. The index is one open-addressed array
// (linear probing, backward-shift erase) of cells holding a tag of the key's
// hash and the entry's place, so a key is hashed once per look-up, a miss
// never touches an entry, and erasing an entry needs no key at all. Entries
// keep their address for life and are reused for later keys.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/alerts/print_queue.h"

namespace kova::alerts {

// A window's place in its detector's slot index; none for a window not yet
// given one.
inline constexpr uint32_t kNoWindowSlot = UINT32_MAX;

// One group's window. Prints of a side above 2 are kept and counted as prints
// but enter no sum and never hold the largest premium. A window reused for a
// new key is reset field by field (see WindowTable::insert): a new field is
// reset there too.
struct GroupWindow {
  std::optional<int64_t> last_fired_ms;
  std::optional<int64_t> last_held_ms;
  PrintQueue prints;  // oldest first
  int64_t bought_cents = 0;
  int64_t sold_cents = 0;
  int64_t total_cents = 0;
  int64_t contracts = 0;
  int64_t largest_cents = 0;
  int64_t last_seen_ms = 0;
  uint32_t slot = kNoWindowSlot;
  bool largest_stale = false;
};

class WindowTable {
 public:
  struct Entry {
    // Group keys are contract symbols of about twenty characters: they are
    // held inside the entry, where a look-up reads them with the window.
    static constexpr size_t kKeyInPlace = 32;

    std::string_view key() const {
      return key_size <= kKeyInPlace ? std::string_view(key_in_place, key_size) : std::string_view(key_long);
    }

    GroupWindow window;
    uint64_t hash = 0;
    uint32_t key_size = 0;
    uint32_t place = 0;  // in the table's entries
    bool used = false;
    char key_in_place[kKeyInPlace];
    std::string key_long;  // a key longer than kKeyInPlace
  };

  // The hash every look-up takes; callers may work it out ahead (to prefetch
  // with it) and pass it in.
  static uint64_t hash_key(std::string_view key);

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // The entry of `key` (whose hash is `hash`), or null.
  Entry* find(std::string_view key, uint64_t hash);
  Entry* find(std::string_view key) { return find(key, hash_key(key)); }
  bool contains(std::string_view key) const;
  // The window of a key held; std::out_of_range for one not held.
  GroupWindow& at(std::string_view key);
  const GroupWindow& at(std::string_view key) const;

  // Adds `key`, which must not be held, with a window reset to its first
  // state. Amortised O(1); the returned entry's address never changes.
  Entry& insert(std::string_view key, uint64_t hash);
  // Removes a held entry; its memory waits for a later key.
  void erase(Entry& entry);
  void clear();

  // Asks the processor to load the index cell where a look-up of `hash`
  // starts (no effect on the contents).
  void prefetch(uint64_t hash) const {
    if (!cells_.empty()) __builtin_prefetch(&cells_[home(hash)]);
  }

  // Every held entry, in no set order.
  template <class F>
  void for_each(F&& f) {
    for (const std::unique_ptr<Entry>& e : entries_)
      if (e->used) f(*e);
  }
  template <class F>
  void for_each(F&& f) const {
    for (const std::unique_ptr<Entry>& e : entries_)
      if (e->used) f(static_cast<const Entry&>(*e));
  }

 private:
  // A cell: the hash's high 32 bits above the entry's place + 1; 0 is empty.
  static uint64_t cell_of(uint64_t hash, uint32_t place) {
    return (hash & 0xFFFF'FFFF'0000'0000ULL) | (uint64_t{place} + 1);
  }
  // The home comes from the high bits alone, so a cell knows its own.
  size_t home(uint64_t hash_or_cell) const { return static_cast<size_t>(hash_or_cell >> shift_); }
  static uint32_t place_of(uint64_t cell) { return static_cast<uint32_t>(cell) - 1; }
  size_t find_cell(std::string_view key, uint64_t hash) const;  // SIZE_MAX: absent
  void grow();

  std::vector<uint64_t> cells_;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::vector<uint32_t> free_;  // places of erased entries
  size_t size_ = 0;
  unsigned shift_ = 64;
};

}  // namespace kova::alerts
