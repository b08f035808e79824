#include "native/src/push/device_levels_push.h"

#include "native/src/push/push_store.h"

namespace kova {

std::optional<std::vector<std::string>> live_sub_keys_for_symbol(std::string_view root) {
  return with_push_store([&](PushStore& s) -> std::optional<std::vector<std::string>> {
    if (!s.live) return std::nullopt;
    for (const auto& [key, book] : s.chain_books) {
      const auto parsed = parse_chainbook_path(key);
      if (parsed && parsed->first == root) return book.expiries;
    }
    return std::nullopt;
  });
}

std::optional<int64_t> push_doc_refreshed_ms(std::string_view path) {
  const std::string key(push_path_strip(path));
  return with_push_store([&](PushStore& s) -> std::optional<int64_t> {
    if (!s.live) return std::nullopt;
    if (auto d = s.docs.find(key); d != s.docs.end() && d->second.doc) {
      for (const auto& [id, subscribed] : s.subscriptions)
        if (subscribed == key) return d->second.checked_ms;
      return std::nullopt;
    }
    if (const ChainExpiryDoc* e = find_chain_expiry_doc(s.chain_books, key)) return e->checked_ms;
    return std::nullopt;
  });
}

DeviceLevelsSources push_device_levels_sources(DeviceLevelsHooks hooks) {
  DeviceLevelsSources s;
  s.doc_get = [](std::string_view path) -> PushedJson { return push_doc_get(path); };
  s.doc_exists = [](std::string_view path) { return push_doc_exists(path); };
  s.doc_version = [](std::string_view path) { return push_doc_version(path); };
  s.doc_received = [](std::string_view path) -> std::optional<int64_t> {
    const auto [held, ms] = push_doc_received(path);
    if (!held) return std::nullopt;
    return ms;
  };
  s.doc_refreshed = push_doc_refreshed_ms;
  s.chain_books_refused = [] { return with_push_store([](PushStore& st) { return st.chain_refused; }); };
  s.live_sub_keys = live_sub_keys_for_symbol;
  s.quote = std::move(hooks.quote);
  s.now_ms = std::move(hooks.now_ms);
  s.monotonic_ms = std::move(hooks.monotonic_ms);
  s.switch_on = std::move(hooks.switch_on);
  s.replay_running = std::move(hooks.replay_running);
  s.live_stream_recent = std::move(hooks.live_stream_recent);
  s.chains = hooks.chains;
  return s;
}

}  // namespace kova
