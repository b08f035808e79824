#include "toolkit/soft/rect_run_cache.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kova::ui {

namespace rect_run_cache_detail {

constexpr size_t kMaxBytes = 16u << 20;
constexpr int64_t kMaxWidth = 1024, kMaxHeight = 64;

uint64_t mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h * 0xFF51AFD7ED558CCDull;
}

uint32_t* row_at(PixelView px, int64_t x, int64_t y) {
  return reinterpret_cast<uint32_t*>(px.data + size_t(y) * size_t(px.stride)) + x;
}

}  // namespace rect_run_cache_detail

bool RectRunCache::fill(PixelView px, std::span<const Box> run, const FixedBox& clip, uint64_t frame) {
  namespace d = rect_run_cache_detail;
  if (run.empty()) return false;
  int64_t x0 = INT64_MAX, x1 = INT64_MIN;
  const int64_t y0 = run.front().box.y0, y1 = run.front().box.y1;
  for (const Box& b : run) {
    if (b.box.y0 != y0 || b.box.y1 != y1) return false;
    x0 = std::min(x0, b.box.x0), x1 = std::max(x1, b.box.x1);
  }
  // The block: every pixel any box reaches. It must lie inside the clip's
  // whole pixels, where `fill_fixed_box` cuts nothing and writes every pixel
  // it reaches.
  const int64_t left = x0 >> 8, top = y0 >> 8, right = (x1 + 255) >> 8, bottom = (y1 + 255) >> 8;
  const int64_t cl = (clip.x0 + 255) >> 8, ct = (clip.y0 + 255) >> 8, cr = clip.x1 >> 8, cb = clip.y1 >> 8;
  if (x1 <= x0 || y1 <= y0 || left < std::max<int64_t>(cl, 0) || top < std::max<int64_t>(ct, 0) ||
      right > std::min<int64_t>(cr, px.width) || bottom > std::min<int64_t>(cb, px.height))
    return false;
  const int64_t w = right - left, h = bottom - top;
  if (w > d::kMaxWidth || h > d::kMaxHeight) return false;

  // A box's five figures, relative to the block's corner.
  const auto figures = [&](const Box& b) {
    return std::array<int64_t, 5>{b.box.x0 - left * 256, b.box.y0 - top * 256, b.box.x1 - left * 256,
                                  b.box.y1 - top * 256, int64_t(b.pixel)};
  };
  uint64_t key = d::mix(0x52554E53ull, uint64_t(w) << 32 | uint64_t(h));
  for (const Box& b : run)
    for (const int64_t x : figures(b)) key = d::mix(key, uint64_t(x));
  const size_t row_bytes = size_t(w) * 4, area = size_t(w) * size_t(h);
  const auto same_boxes = [&](const Kept& k) {
    if (k.width != w || k.height != h || k.boxes.size() != run.size() * 5) return false;
    const int64_t* at = k.boxes.data();
    for (const Box& b : run)
      for (const int64_t x : figures(b))
        if (*at++ != x) return false;
    return true;
  };
  auto it = runs_.find(key);
  if (it != runs_.end() && same_boxes(it->second)) {
    Kept& k = it->second;
    bool same = true;
    for (int64_t y = 0; y < h && same; ++y)
      same = std::memcmp(d::row_at(px, left, top + y), &k.pixels[size_t(y) * size_t(w)], row_bytes) == 0;
    if (same) {
      const uint32_t* after = k.pixels.data() + area;
      for (int64_t y = 0; y < h; ++y) std::memcpy(d::row_at(px, left, top + y), after + size_t(y) * size_t(w), row_bytes);
      k.last_frame = frame;
      return true;
    }
  }
  Kept k;
  k.width = int(w), k.height = int(h);
  k.pixels.resize(2 * area);
  for (int64_t y = 0; y < h; ++y) std::memcpy(&k.pixels[size_t(y) * size_t(w)], d::row_at(px, left, top + y), row_bytes);
  for (const Box& b : run) fill_fixed_box(px, b.box, clip, b.pixel);
  for (int64_t y = 0; y < h; ++y)
    std::memcpy(&k.pixels[area + size_t(y) * size_t(w)], d::row_at(px, left, top + y), row_bytes);
  k.boxes.reserve(run.size() * 5);
  for (const Box& b : run)
    for (const int64_t x : figures(b)) k.boxes.push_back(x);
  k.last_frame = frame;
  if (bytes_ > d::kMaxBytes) runs_.clear(), bytes_ = 0;
  if (const auto old = runs_.find(key); old != runs_.end()) bytes_ -= kept_bytes(old->second);
  bytes_ += kept_bytes(k);
  runs_.insert_or_assign(key, std::move(k));
  return true;
}

void RectRunCache::trim(uint64_t frame, uint64_t idle) {
  std::erase_if(runs_, [&](const auto& e) {
    if (frame - e.second.last_frame < idle) return false;
    bytes_ -= kept_bytes(e.second);
    return true;
  });
}

}  // namespace kova::ui
