#pragma once
// The device's answer cache: answers of "core:" reads kept under a 64-bit
// key with a check value (for greeks answers the board's build time), so a
// pane's repeated read costs one lookup while its source is unchanged. One
// lock; the registry's keys are collected before it is taken, never while
// it is held.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/local/local_answer.h"

namespace kova::local {

class LocalAnswerCache {
 public:
  // Soft bound: a put into a cache above it keeps only registered keys.
  static constexpr size_t kSoftLimit = 96;
  using RegistryKeys = std::function<std::vector<uint64_t>()>;

  // A hit shares the stored model or copies the stored text; a stored entry
  // whose check differs is a miss (and stays).
  std::optional<LocalAnswer> lookup(uint64_t key, uint64_t check) const;
  // Stores or replaces the key's entry. When the cache held more than 96
  // entries before, every entry whose key the registry does not hold is
  // removed afterwards, the new one included.
  void put(uint64_t key, uint64_t check, LocalAnswer answer);
  void remove(uint64_t key);
  size_t size() const;
  // Where a pruning put learns which keys are still registered (the chain
  // derivations); none registered when unset.
  void set_registry_keys(RegistryKeys keys);

 private:
  struct Slot {
    uint64_t check = 0;
    LocalAnswer answer;
  };
  mutable std::mutex mu_;
  std::unordered_map<uint64_t, Slot> slots_;
  RegistryKeys registry_keys_;
};

// The process-wide cache, shared by the greeks answers and the tape read
// worker.
LocalAnswerCache& local_answer_cache();

inline std::optional<LocalAnswer> cached_answer_lookup(uint64_t key, uint64_t check) {
  return local_answer_cache().lookup(key, check);
}
inline void cached_answer_put(uint64_t key, uint64_t check, LocalAnswer answer) {
  local_answer_cache().put(key, check, std::move(answer));
}

}  // namespace kova::local
