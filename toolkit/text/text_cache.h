#pragma once
// Shaped runs of text drawn without a paragraph, kept while they are drawn in
// every frame. One per back-end; main thread.

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "toolkit/text/paragraph.h"

namespace kova::ui {

struct TextCacheKey {
  std::string content;
  float size = 0;
  float line_height = 0;  // absolute
  Font font;
  Size bounds;
  Shaping shaping = Shaping::Basic;
};

struct TextCacheEntry {
  std::shared_ptr<ShapedBuffer> buffer;
  Size min_bounds;
  Shaping shaping = Shaping::Basic;  // what the run was shaped with
};

// True for content that holds one of the symbols that need full shaping.
bool symbol_shaping_rule(std::string_view content);

class TextCache {
 public:
  // Finds or shapes the run; the caller holds the font system's write lock.
  std::pair<uint64_t, const TextCacheEntry*> allocate(const TextCacheKey& key);
  // Drops what was not asked for since the last trim.
  void trim();

  size_t size() const { return entries_.size(); }
  uint64_t shapes() const { return shapes_; }

 private:
  std::unordered_map<uint64_t, TextCacheEntry> entries_;
  std::unordered_map<uint64_t, uint64_t> aliases_;
  std::unordered_set<uint64_t> recently_used_;
  uint64_t shapes_ = 0;
};

uint64_t text_cache_hash(const TextCacheKey& key);

}  // namespace kova::ui
