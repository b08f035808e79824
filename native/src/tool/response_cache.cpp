#include "native/src/tool/response_cache.h"

#include <algorithm>

namespace kova {

namespace response_cache_detail {

// FNV-1a over both fields with a separator, so ("ab","c") and ("a","bc") differ.
uint64_t fnv_bytes(uint64_t h, std::string_view s) {
  for (unsigned char c : s) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

// Per thread: off (none) unless an agent read turned it on.
thread_local std::optional<std::vector<std::string>> used_reads;

}  // namespace response_cache_detail

size_t ReadKeyHash::operator()(const ReadKeyView& k) const noexcept {
  uint64_t h = 0xcbf29ce484222325ull;
  h = response_cache_detail::fnv_bytes(h, k.tool_id);
  h ^= 0xff;
  h *= 0x100000001b3ull;
  h = response_cache_detail::fnv_bytes(h, k.path);
  return size_t(h);
}

const ReadEntry* find_entry(const ResponseCache& cache, std::string_view tool_id,
                            std::string_view path) {
  auto it = cache.find(ReadKeyView{tool_id, path});
  return it == cache.end() ? nullptr : &it->second;
}

void note_read_used(std::string_view path, bool answered) {
  if (!answered) return;
  auto& rec = response_cache_detail::used_reads;
  if (!rec) return;
  if (std::find(rec->begin(), rec->end(), path) == rec->end()) rec->emplace_back(path);
}

UsedReadRecording::UsedReadRecording() {
  saved_ = std::move(response_cache_detail::used_reads);
  response_cache_detail::used_reads.emplace();
}

UsedReadRecording::~UsedReadRecording() { response_cache_detail::used_reads = std::move(saved_); }

std::vector<std::string> UsedReadRecording::take() {
  auto& rec = response_cache_detail::used_reads;
  std::vector<std::string> out = rec ? std::move(*rec) : std::vector<std::string>{};
  rec.emplace();
  return out;
}

std::optional<Error> cached_read_refresh_error(const Answers& answers, std::string_view path) {
  const ReadEntry* e = answers.cache ? find_entry(*answers.cache, answers.tool_id, path) : nullptr;
  note_read_used(path, e != nullptr && e->model.has_value());
  if (e == nullptr || !e->model || !e->error) return std::nullopt;
  return *e->error;
}

bool cache_begin_read(ResponseCache& cache, const ReadKey& key, uint64_t source_stamp) {
  auto [it, inserted] = cache.try_emplace(key);
  ReadEntry& e = it->second;
  if (!inserted && e.in_flight) return false;
  e.source_stamp = source_stamp;
  e.in_flight = true;
  return true;
}

StoreOutcome cache_store_result(ResponseCache& cache, const ReadKey& key, ModelOrError result,
                                MonoTime now) {
  auto it = cache.find(key);
  if (it == cache.end()) return StoreOutcome::Dropped;
  ReadEntry& e = it->second;
  e.in_flight = false;
  e.received = now;
  if (auto* model = std::get_if<PaneModel>(&result)) {
    e.model = std::move(*model);
    e.error.reset();
    ++e.answers_count;
    return StoreOutcome::Stored;
  }
  Error& error = std::get<Error>(result);
  if (error.text == kSessionExpiredMarker) {
    e.error = read_error(std::string(kRenewingSession), ErrorKind::auth);
    return StoreOutcome::SessionExpired;
  }
  e.error = std::move(error);
  return StoreOutcome::Stored;
}

bool cache_store_merged(ResponseCache& cache, const ReadKey& key, uint64_t count_at_start,
                        std::optional<PaneModel> merged) {
  auto it = cache.find(key);
  if (it == cache.end() || !merged || it->second.answers_count != count_at_start) return false;
  it->second.model = std::move(*merged);
  return true;
}

void cache_retain(ResponseCache& cache, const std::function<bool(const ReadKey&)>& wanted) {
  std::erase_if(cache, [&](const auto& kv) { return !wanted(kv.first); });
}

}  // namespace kova
