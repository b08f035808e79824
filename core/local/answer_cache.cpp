#include "core/local/answer_cache.h"

#include <algorithm>

namespace kova::local {

std::optional<LocalAnswer> LocalAnswerCache::lookup(uint64_t key, uint64_t check) const {
  std::lock_guard lock(mu_);
  const auto it = slots_.find(key);
  if (it == slots_.end() || it->second.check != check) return std::nullopt;
  return it->second.answer;
}

void LocalAnswerCache::put(uint64_t key, uint64_t check, LocalAnswer answer) {
  bool over = false;
  RegistryKeys keys_of;
  {
    std::lock_guard lock(mu_);
    over = slots_.size() > kSoftLimit;
    keys_of = registry_keys_;
  }
  std::vector<uint64_t> registered;
  if (over && keys_of) registered = keys_of();
  std::sort(registered.begin(), registered.end());
  LocalAnswer released;  // the replaced answer is let go after the lock
  std::lock_guard lock(mu_);
  auto& slot = slots_[key];
  slot.check = check;
  released = std::exchange(slot.answer, std::move(answer));
  if (over) {
    std::erase_if(slots_, [&](const auto& kv) {
      return !std::binary_search(registered.begin(), registered.end(), kv.first);
    });
  }
}

void LocalAnswerCache::remove(uint64_t key) {
  std::lock_guard lock(mu_);
  slots_.erase(key);
}

size_t LocalAnswerCache::size() const {
  std::lock_guard lock(mu_);
  return slots_.size();
}

void LocalAnswerCache::set_registry_keys(RegistryKeys keys) {
  std::lock_guard lock(mu_);
  registry_keys_ = std::move(keys);
}

LocalAnswerCache& local_answer_cache() {
  static LocalAnswerCache cache;
  return cache;
}

}  // namespace kova::local
