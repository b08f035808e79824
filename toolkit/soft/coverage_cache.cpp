#include "toolkit/soft/coverage_cache.h"

#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "toolkit/soft/cairo_primitive.h"

namespace kova::ui {

namespace coverage_cache_detail {

constexpr size_t kMaxBytes = 32u << 20;
constexpr int64_t kMaxSide = 4096;

// Stretches of non-zero coverage per row; gaps shorter than a few pixels
// stay inside a stretch (the blend skips zero coverage anyway).
void find_spans(const std::vector<uint8_t>& coverage, int w, int h, std::vector<std::pair<int, int>>& spans,
                std::vector<uint32_t>& row_spans) {
  constexpr int kGap = 8;
  spans.clear();
  row_spans.assign(size_t(h) + 1, 0);
  for (int y = 0; y < h; ++y) {
    row_spans[size_t(y)] = uint32_t(spans.size());
    const uint8_t* cov = &coverage[size_t(y) * size_t(w)];
    int x = 0;
    while (x < w) {
      while (x < w && cov[x] == 0) ++x;
      if (x == w) break;
      const int begin = x;
      int last = x;
      for (; x < w && x - last <= kGap; ++x)
        if (cov[x]) last = x;
      spans.emplace_back(begin, last + 1);
      x = last + 1;
    }
  }
  row_spans[size_t(h)] = uint32_t(spans.size());
}

uint64_t mix_hash(uint64_t h, uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h * 0xFF51AFD7ED558CCDull;
}

}  // namespace coverage_cache_detail

bool CoverageCache::fill(PixelView px, const primitive::Fill& fill, double s, double tx, double ty,
                         const FixedBox& clip, uint32_t premultiplied, uint64_t frame) {
  namespace d = coverage_cache_detail;
  const auto& commands = fill.path.commands;
  if (commands.empty()) return false;
  // Device points in fixed point, and their reach (into lists kept across
  // calls: most shapes find their mask and need no copy of their own).
  std::vector<int64_t>& points = scratch_points_;
  std::vector<uint8_t>& kinds = scratch_kinds_;
  points.clear();
  kinds.clear();
  int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
  for (const PathCommand& c : commands) {
    // A quadratic is drawn as a cubic built in user space from the current
    // point: left to Cairo. Cubics are split in fixed point, by differences,
    // so a whole-pixel move leaves their flattening alone.
    if (c.kind == PathCommand::Kind::QuadTo) return false;
    kinds.push_back(uint8_t(c.kind));
    const int n = c.kind == PathCommand::Kind::Close ? 0 : c.kind == PathCommand::Kind::CubicTo ? 3 : 1;
    for (int k = 0; k < n; ++k) {
      const auto x = device_fixed(s * c.points[size_t(k)].x + tx), y = device_fixed(s * c.points[size_t(k)].y + ty);
      if (!x || !y) return false;
      points.push_back(*x), points.push_back(*y);
      x0 = std::min(x0, *x), x1 = std::max(x1, *x), y0 = std::min(y0, *y), y1 = std::max(y1, *y);
    }
  }
  if (points.empty()) return false;
  const int64_t left = x0 >> 8, top = y0 >> 8, right = (x1 + 255) >> 8, bottom = (y1 + 255) >> 8;
  // Pixels the clip covers only in part are masked by Cairo: the path must stay clear of them.
  const int64_t cl = (clip.x0 + 255) >> 8, ct = (clip.y0 + 255) >> 8, cr = clip.x1 >> 8, cb = clip.y1 >> 8;
  if (left < std::max<int64_t>(cl, 0) || top < std::max<int64_t>(ct, 0) || right > std::min<int64_t>(cr, px.width) ||
      bottom > std::min<int64_t>(cb, px.height))
    return false;
  const int w = int(std::max<int64_t>(right - left, 1)), h = int(std::max<int64_t>(bottom - top, 1));
  if (w > d::kMaxSide || h > d::kMaxSide) return false;
  uint64_t key = d::mix_hash(uint64_t(fill.rule), uint64_t(w) << 32 | uint64_t(h));
  for (size_t i = 0; i < points.size(); i += 2) {
    points[i] -= left * 256, points[i + 1] -= top * 256;
    key = d::mix_hash(key, uint64_t(points[i]) << 32 ^ uint64_t(points[i + 1]));
  }
  for (uint8_t k : kinds) key = d::mix_hash(key, k);

  auto it = masks_.find(key);
  if (it == masks_.end() || it->second.points != points || it->second.kinds != kinds ||
      it->second.rule != fill.rule || it->second.width != w || it->second.height != h) {
    // Cairo draws the path, moved to the mask's corner by whole pixels, as
    // coverage into an 8-bit image. Coordinates go in as exact multiples of
    // 1/256, so Cairo holds the very same fixed-point values.
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(img);
      return false;
    }
    cairo_t* cr_mask = cairo_create(img);
    size_t p = 0;
    for (uint8_t k : kinds) {
      const auto kind = PathCommand::Kind(k);
      if (kind == PathCommand::Kind::Close) {
        cairo_close_path(cr_mask);
        continue;
      }
      auto at = [&](size_t i) { return double(points[p + i]) / 256; };
      if (kind == PathCommand::Kind::CubicTo) {
        cairo_curve_to(cr_mask, at(0), at(1), at(2), at(3), at(4), at(5));
        p += 6;
      } else {
        if (kind == PathCommand::Kind::MoveTo)
          cairo_move_to(cr_mask, at(0), at(1));
        else
          cairo_line_to(cr_mask, at(0), at(1));
        p += 2;
      }
    }
    cairo_set_fill_rule(cr_mask, fill.rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_set_source_rgba(cr_mask, 1, 1, 1, 1);
    cairo_fill(cr_mask);
    const bool ok = cairo_status(cr_mask) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr_mask);
    cairo_surface_flush(img);
    if (!ok) {
      cairo_surface_destroy(img);
      return false;
    }
    Mask m;
    m.points = points;
    m.kinds = kinds;
    m.rule = fill.rule;
    m.width = w, m.height = h;
    m.coverage.resize(size_t(w) * size_t(h));
    const uint8_t* data = cairo_image_surface_get_data(img);
    const int stride = cairo_image_surface_get_stride(img);
    for (int y = 0; y < h; ++y) std::memcpy(&m.coverage[size_t(y) * size_t(w)], data + size_t(y) * size_t(stride), size_t(w));
    cairo_surface_destroy(img);
    it = keep(masks_, key, std::move(m));
  }
  it->second.last_frame = frame;
  blend(px, it->second, left, top, premultiplied);
  return true;
}

void CoverageCache::blend(PixelView px, const Mask& m, int64_t left, int64_t top, uint32_t premultiplied) {
  blend_mask_stretches(px, left, top, {m.coverage.data(), m.width, m.height, m.spans.data(), m.row_spans.data()},
                       premultiplied);
}

CoverageCache::Masks::iterator CoverageCache::keep(Masks& into, uint64_t key, Mask&& m) {
  namespace d = coverage_cache_detail;
  d::find_spans(m.coverage, m.width, m.height, m.spans, m.row_spans);
  if (bytes_ > d::kMaxBytes) masks_.clear(), strokes_.clear(), bytes_ = 0;
  if (const auto old = into.find(key); old != into.end()) bytes_ -= mask_bytes(old->second);
  bytes_ += mask_bytes(m);
  return into.insert_or_assign(key, std::move(m)).first;
}

CoverageCache::~CoverageCache() {
  if (scratch_) cairo_surface_destroy(scratch_);
}

bool CoverageCache::stroke(PixelView px, const primitive::Stroke& stroke, double s, double tx, double ty,
                           const FixedBox& clip, uint32_t premultiplied, uint64_t frame) {
  namespace d = coverage_cache_detail;
  const auto& commands = stroke.path.commands;
  const StrokeSettings& st = stroke.settings;
  if (commands.empty() || !(s > 0) || !std::isfinite(s) || !std::isfinite(tx) || !std::isfinite(ty)) return false;
  // The placement, bit for bit: the key and what a kept mask is checked against.
  std::vector<int64_t>& key_bits = scratch_points_;
  std::vector<uint8_t>& kinds = scratch_kinds_;
  key_bits.clear();
  kinds.clear();
  auto bits = [&](double v) { key_bits.push_back(std::bit_cast<int64_t>(v)); };
  bits(s), bits(tx), bits(ty), bits(st.width), bits(st.miter_limit), bits(st.dash_offset);
  key_bits.push_back(int64_t(st.cap) << 8 | int64_t(st.join));
  for (const float v : st.dash) bits(v);
  double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
  for (const PathCommand& c : commands) {
    kinds.push_back(uint8_t(c.kind));
    const int n = c.kind == PathCommand::Kind::Close      ? 0
                  : c.kind == PathCommand::Kind::CubicTo ? 3
                  : c.kind == PathCommand::Kind::QuadTo  ? 2
                                                         : 1;
    for (int k = 0; k < n; ++k) {
      const Point p = c.points[size_t(k)];
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
      bits(p.x), bits(p.y);
      const double x = s * p.x + tx, y = s * p.y + ty;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  }
  // How far the stroke reaches past its path (a curve stays inside its
  // control points): half the width, times the miter limit at miter joins or
  // the diagonal at square caps, and a pixel for rounding.
  if (!(st.width >= 0) || !std::isfinite(st.width) || !std::isfinite(st.miter_limit)) return false;
  double reach = s * st.width / 2;
  if (st.join == LineJoin::Miter) reach *= std::max(1.0, double(st.miter_limit));
  if (st.cap == LineCap::Square) reach *= std::max(1.0, std::sqrt(2.0));
  reach += 2;
  if (!(reach < 4096)) return false;
  const double fl = std::floor(x0 - reach), ft = std::floor(y0 - reach), fr = std::ceil(x1 + reach),
               fb = std::ceil(y1 + reach);
  const int64_t cl = (clip.x0 + 255) >> 8, ct = (clip.y0 + 255) >> 8, cr = clip.x1 >> 8, cb = clip.y1 >> 8;
  if (!(fl >= double(std::max<int64_t>(cl, 0)) && ft >= double(std::max<int64_t>(ct, 0)) &&
        fr <= double(std::min<int64_t>(cr, px.width)) && fb <= double(std::min<int64_t>(cb, px.height))))
    return false;
  const int left = int(fl), top = int(ft), w = int(fr - fl), h = int(fb - ft);
  if (w <= 0 || h <= 0 || w > d::kMaxSide || h > d::kMaxSide) return false;

  uint64_t key = d::mix_hash(0x5354524F4B45ull, uint64_t(w) << 32 | uint64_t(h));
  for (const int64_t b : key_bits) key = d::mix_hash(key, uint64_t(b));
  for (const uint8_t k : kinds) key = d::mix_hash(key, k);
  auto it = strokes_.find(key);
  if (it == strokes_.end() || it->second.points != key_bits || it->second.kinds != kinds || it->second.left != left ||
      it->second.top != top || it->second.width != w || it->second.height != h) {
    // Cairo strokes into a buffer-sized 8-bit image under the very matrix and
    // path calls of the frame, cut to the mask's box; the box is copied out
    // and cleared again.
    if (scratch_ && (cairo_image_surface_get_width(scratch_) != px.width ||
                     cairo_image_surface_get_height(scratch_) != px.height))
      cairo_surface_destroy(scratch_), scratch_ = nullptr;
    if (!scratch_) {
      scratch_ = cairo_image_surface_create(CAIRO_FORMAT_A8, px.width, px.height);
      if (cairo_surface_status(scratch_) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(scratch_), scratch_ = nullptr;
        return false;
      }
    }
    cairo_t* cr_mask = cairo_create(scratch_);
    cairo_rectangle(cr_mask, left, top, w, h);
    cairo_clip(cr_mask);
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, s, 0, 0, s, tx, ty);
    cairo_set_matrix(cr_mask, &matrix);
    path_commands(cr_mask, stroke.path);
    cairo_set_source_rgba(cr_mask, 1, 1, 1, 1);
    set_stroke_settings(cr_mask, st);
    cairo_stroke(cr_mask);
    const bool ok = cairo_status(cr_mask) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr_mask);
    cairo_surface_flush(scratch_);
    uint8_t* data = cairo_image_surface_get_data(scratch_);
    const int stride = cairo_image_surface_get_stride(scratch_);
    Mask m;
    if (ok) m.coverage.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
      uint8_t* row = data + size_t(top + y) * size_t(stride) + left;
      if (ok) std::memcpy(&m.coverage[size_t(y) * size_t(w)], row, size_t(w));
      std::memset(row, 0, size_t(w));
    }
    cairo_surface_mark_dirty(scratch_);
    if (!ok) return false;
    m.points = key_bits;
    m.kinds = kinds;
    m.width = w, m.height = h, m.left = left, m.top = top;
    it = keep(strokes_, key, std::move(m));
  }
  it->second.last_frame = frame;
  blend(px, it->second, left, top, premultiplied);
  return true;
}

void CoverageCache::trim(uint64_t frame, uint64_t idle) {
  const auto stale = [&](const auto& e) {
    if (frame - e.second.last_frame < idle) return false;
    bytes_ -= mask_bytes(e.second);
    return true;
  };
  std::erase_if(masks_, stale);
  std::erase_if(strokes_, stale);
}

}  // namespace kova::ui
