#include "toolkit/text/text_cache.h"

#include <cstring>
#include <limits>

#include "toolkit/text/shaping_internal.h"
#include "toolkit/theme/theme.h"

namespace kova::ui {

namespace text_cache_detail {
struct Fnv {
  uint64_t h = 1469598103934665603ull;
  void bytes(const void* p, size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  void f(float v) { bytes(&v, sizeof v); }
  void u(uint32_t v) { bytes(&v, sizeof v); }
};
}  // namespace text_cache_detail

uint64_t text_cache_hash(const TextCacheKey& key) {
  text_cache_detail::Fnv h;
  h.u(uint32_t(key.content.size()));
  h.bytes(key.content.data(), key.content.size());
  h.f(key.size);
  h.f(key.line_height);
  h.u(uint32_t(key.font.generic));
  h.u(uint32_t(key.font.name.size()));
  h.bytes(key.font.name.data(), key.font.name.size());
  h.u(uint32_t(key.font.weight) | uint32_t(key.font.stretch) << 8 | uint32_t(key.font.style) << 16);
  h.f(key.bounds.width);
  h.f(key.bounds.height);
  h.u(uint32_t(key.shaping));
  h.u(look_generation());
  return h.h;
}

bool symbol_shaping_rule(std::string_view content) {
  static constexpr std::string_view kSymbols[] = {"\u25B2", "\u25B6", "\u25BC", "\u25C0",
                                                  "\u25C6", "\u25CF", "\u2501", "\u2504",
                                                  "\u2195", "\u21B3", "\u21E5"};
  bool ascii = true;
  for (unsigned char c : content) ascii = ascii && c < 0x80;
  if (content.empty() || ascii) return false;
  for (auto s : kSymbols)
    if (content.find(s) != std::string_view::npos) return true;
  return false;
}

std::pair<uint64_t, const TextCacheEntry*> TextCache::allocate(const TextCacheKey& key) {
  const uint64_t hash = text_cache_hash(key);
  if (auto a = aliases_.find(hash); a != aliases_.end()) {
    if (auto e = entries_.find(a->second); e != entries_.end()) {
      recently_used_.insert(a->second);
      return {a->second, &e->second};
    }
  }
  auto it = entries_.find(hash);
  if (it == entries_.end()) {
    // A NaN line height counts as too small, as a negative or zero one does.
    const float lh = key.line_height > std::numeric_limits<float>::min()
                         ? key.line_height
                         : std::numeric_limits<float>::min();
    TextCacheEntry entry;
    // Both shapings go through the full shaper here; the rule only decides the key's shaping.
    entry.buffer =
        shape_text_locked(key.content, key.font, key.size, lh,
                          {key.bounds.width, std::max(key.bounds.height, lh)}, Horizontal::Left);
    entry.min_bounds = entry.buffer->measure();
    entry.shaping = (key.shaping == Shaping::Advanced || symbol_shaping_rule(key.content))
                        ? Shaping::Advanced
                        : Shaping::Basic;
    ++shapes_;
    it = entries_.emplace(hash, std::move(entry)).first;
    const Size mb = it->second.min_bounds;
    for (Size alt : {mb, Size{key.bounds.width, mb.height}}) {
      if (alt == key.bounds) continue;
      TextCacheKey k = key;
      k.bounds = alt;
      aliases_[text_cache_hash(k)] = hash;
    }
  }
  recently_used_.insert(hash);
  return {hash, &it->second};
}

void TextCache::trim() {
  std::erase_if(entries_, [&](const auto& e) { return !recently_used_.contains(e.first); });
  std::erase_if(aliases_, [&](const auto& a) { return !recently_used_.contains(a.second); });
  recently_used_.clear();
}

}  // namespace kova::ui
