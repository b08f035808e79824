#include "toolkit/soft/pixel_fill.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "toolkit/theme/theme.h"

namespace kova::ui {

std::optional<FixedBox> fixed_rect(double x, double y, double w, double h) {
  const auto l = device_fixed(x), t = device_fixed(y), dw = device_fixed(w), dh = device_fixed(h);
  if (!l || !t || !dw || !dh) return std::nullopt;
  return FixedBox{std::min(*l, *l + *dw), std::min(*t, *t + *dh), std::max(*l, *l + *dw),
                  std::max(*t, *t + *dh)};
}

namespace pixel_fill_detail {

constexpr int64_t kOne = 256;
constexpr int64_t kAhead = 48;  // rows read ahead down a narrow column

// Two 8-bit channels (bits 0-7 and 16-23) times a/255 at once: each product
// stays below 2^16, so neither spills into the other.
template <class T>
T mul_pairs(T v, uint32_t a, uint32_t bias) {
  const T t = (v & 0x00FF00FFu) * a + bias;
  return ((t + ((t >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}
// The same on four pixels in 16-bit lanes: each channel pair of a 32-bit
// lane is two 16-bit lanes (no sum leaves its lane), and 16-bit products are
// one instruction on every x86-64, where 32-bit ones are not.
using Lanes16 = uint16_t __attribute__((vector_size(16)));
inline Pixels4 mul_pairs(Pixels4 v, Pixels4 a, uint32_t bias) {
  const Lanes16 t = (std::bit_cast<Lanes16>(v) & 0x00FF) * std::bit_cast<Lanes16>(a) + uint16_t(bias);
  return std::bit_cast<Pixels4>(Lanes16((t + (t >> 8)) >> 8));
}
inline Pixels4 mul_pairs(Pixels4 v, uint32_t a, uint32_t bias) {
  return mul_pairs(v, Pixels4{} + (a | a << 16), bias);
}
template <class T>
T add_pairs_saturated(T a, T b) {
  T t = a + b;
  t |= 0x01000100u - ((t >> 8) & 0x00FF00FFu);
  return t & 0x00FF00FFu;
}

// An opaque colour at partial coverage is a mix of source and destination
// (rounded with a bias of 127); a translucent one is scaled by the coverage
// and laid over (a bias of 128). These are Cairo's and pixman's sums.
template <class T>
T mix(uint32_t s, uint32_t a, T d) {
  constexpr uint32_t kBias = 0x007F007Fu;
  const uint32_t s_rb = mul_pairs(s, a, kBias), s_ag = mul_pairs(s >> 8, a, kBias);
  return add_pairs_saturated(T{} + s_rb, mul_pairs(d, 255 - a, kBias)) |
         add_pairs_saturated(T{} + s_ag, mul_pairs(T(d >> 8), 255 - a, kBias)) << 8;
}
uint32_t scale(uint32_t s, uint32_t a) {
  return mul_pairs(s, a, 0x00800080u) | mul_pairs(s >> 8, a, 0x00800080u) << 8;
}
// Premultiplied channels never exceed the alpha: the sum cannot overflow.
template <class T>
T over(uint32_t src, uint32_t inv, T d) {
  return src + (mul_pairs(d, inv, 0x00800080u) | mul_pairs(T(d >> 8), inv, 0x00800080u) << 8);
}

// Applies `op` to n pixels, four at a time where it can.
template <class Op>
void each_pixel(uint32_t* row, size_t n, Op op) {
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    Pixels4 v;
    std::memcpy(&v, row + i, sizeof v);
    v = op(v);
    std::memcpy(row + i, &v, sizeof v);
  }
  for (; i < n; ++i) row[i] = op(row[i]);
}

struct SolidRun {
  PixelView px;
  uint32_t s;

  // Pixels [x0, x1) of rows [y0, y1) at coverage a (0-255).
  void fill(int64_t x0, int64_t x1, int64_t y0, int64_t y1, uint32_t a) const {
    if (a == 0 || x1 <= x0) return;
    const size_t n = size_t(x1 - x0);
    const uint32_t src = s >> 24 == 255 || a == 255 ? s : scale(s, a);
    const uint32_t inv = 255 - (src >> 24);
    if (s >> 24 == 255 && a == 255) return store_solid(px, x0, y0, x1, y1, s);
    if (n < 4) return column(x0, n, y0, y1, a, src, inv);
    for (int64_t y = y0; y < y1; ++y) {
      uint32_t* row = reinterpret_cast<uint32_t*>(px.data + size_t(y) * size_t(px.stride)) + x0;
      if (s >> 24 == 255)
        each_pixel(row, n, [&](auto d) { return mix(s, a, d); });
      else
        each_pixel(row, n, [&](auto d) { return over(src, inv, d); });
    }
  }

  // A run narrower than four pixels (an edge column, a thin line) down its
  // rows: `mix` and `over` with the source's share worked out once.
  void column(int64_t x0, size_t n, int64_t y0, int64_t y1, uint32_t a, uint32_t src, uint32_t inv) const {
    constexpr uint32_t kBias = 0x007F007Fu;
    const size_t stride = size_t(px.stride);
    const int64_t count = y1 - y0;
    const auto down = [&](auto op) {
      uint8_t* at = px.data + size_t(y0) * stride + size_t(x0) * 4;
      for (int64_t y = 0; y < std::min(count, kAhead); ++y) __builtin_prefetch(at + size_t(y) * stride, 1);
      for (int64_t y = 0; y < count; ++y, at += stride) {
        // Each row is a line of memory of its own, rarely still cached: ask for one a few rows on.
        if (y + kAhead < count) __builtin_prefetch(at + kAhead * stride, 1);
        uint32_t* row = reinterpret_cast<uint32_t*>(at);
        for (size_t i = 0; i < n; ++i) row[i] = op(row[i]);
      }
    };
    if (s >> 24 == 255) {
      const uint32_t s_rb = mul_pairs(s, a, kBias), s_ag = mul_pairs(s >> 8, a, kBias), keep = 255 - a;
      down([&](uint32_t d) {
        return add_pairs_saturated(s_rb, mul_pairs(d, keep, kBias)) |
               add_pairs_saturated(s_ag, mul_pairs(d >> 8, keep, kBias)) << 8;
      });
    } else {
      down([&](uint32_t d) { return over(src, inv, d); });
    }
  }

  // Rows [y0, y1) at row coverage c (1-256): the partly covered pixels at
  // each end take their share of c, the whole ones c less its 256th.
  void rows(const FixedBox& b, int64_t y0, int64_t y1, int64_t c) const {
    int64_t x0 = b.x0 >> 8;
    const int64_t x1 = b.x1 >> 8;
    const int64_t fl = b.x0 & (kOne - 1), fr = b.x1 & (kOne - 1);
    if (x1 > x0) {
      if (fl) fill(x0, x0 + 1, y0, y1, uint32_t(c * (kOne - fl) >> 8)), ++x0;
      if (x1 > x0) fill(x0, x1, y0, y1, uint32_t(c - (c >> 8)));
      if (fr) fill(x1, x1 + 1, y0, y1, uint32_t(c * fr >> 8));
    } else {
      fill(x1, x1 + 1, y0, y1, uint32_t(c * (b.x1 - b.x0) >> 8));
    }
  }
};

bool on_whole_pixels(const FixedBox& b) { return ((b.x0 | b.y0 | b.x1 | b.y1) & (kOne - 1)) == 0; }

FixedBox cut(const FixedBox& a, const FixedBox& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

bool inside(const FixedBox& a, const FixedBox& b) {
  return a.x0 >= b.x0 && a.y0 >= b.y0 && a.x1 <= b.x1 && a.y1 <= b.y1;
}

int64_t floor_pixel(int64_t v) { return v & ~(kOne - 1); }
int64_t ceil_pixel(int64_t v) { return (v + kOne - 1) & ~(kOne - 1); }

}  // namespace pixel_fill_detail

void prefetch_box(PixelView px, const FixedBox& b) {
  namespace d = pixel_fill_detail;
  const int64_t y0 = b.y0 >> 8, y1 = std::min((b.y1 + 255) >> 8, y0 + d::kAhead);
  for (int64_t y = y0; y < y1; ++y) __builtin_prefetch(px.data + size_t(y) * size_t(px.stride) + size_t(b.x0 >> 8) * 4, 1);
}

FixedBox pixel_reach(const FixedBox& b) {
  namespace d = pixel_fill_detail;
  return {d::floor_pixel(b.x0), d::floor_pixel(b.y0), d::ceil_pixel(b.x1), d::ceil_pixel(b.y1)};
}

FillBounds fill_bounds(PixelView px, const FixedBox& clip) {
  namespace d = pixel_fill_detail;
  const FixedBox buffer{0, 0, int64_t(px.width) * d::kOne, int64_t(px.height) * d::kOne};
  if (d::on_whole_pixels(clip)) return {d::cut(clip, buffer), true};
  const FixedBox whole{d::ceil_pixel(clip.x0), d::ceil_pixel(clip.y0), d::floor_pixel(clip.x1), d::floor_pixel(clip.y1)};
  return {d::cut(whole, buffer), false};
}

std::optional<FixedBox> bounded_box(const FillBounds& bounds, const FixedBox& b, const FixedBox& reach) {
  namespace d = pixel_fill_detail;
  if (!bounds.whole_clip && !b.empty() && !d::inside(reach, bounds.cut)) return std::nullopt;
  return d::cut(b, bounds.cut);
}

void store_solid(PixelView px, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t pixel) {
  if (x1 <= x0 || y1 <= y0) return;
  // One row built four pixels at a time, then copied: the copy runs at memory speed.
  const size_t n = size_t(x1 - x0);
  auto row_at = [&](int64_t y) { return reinterpret_cast<uint32_t*>(px.data + size_t(y) * size_t(px.stride)) + x0; };
  uint32_t* first = row_at(y0);
  pixel_fill_detail::each_pixel(first, n, [pixel](auto d) { return d - d + pixel; });
  for (int64_t y = y0 + 1; y < y1; ++y) std::memcpy(row_at(y), first, n * sizeof(uint32_t));
}

uint32_t blend_at_coverage(uint32_t s, uint32_t a, uint32_t d) {
  namespace k = pixel_fill_detail;
  if (a == 0) return d;
  if (s >> 24 == 255) return a == 255 ? s : k::mix(s, a, d);
  const uint32_t src = a == 255 ? s : k::scale(s, a);
  return k::over(src, 255 - (src >> 24), d);
}

namespace pixel_fill_detail {

// Four pixels at four coverages. The sums give the destination back at
// coverage 0 and the source at 255 (x * 255 / 255 rounds to x), so no lane
// needs the single pixel's shortcuts.
Pixels4 mul_lanes(Pixels4 v, Pixels4 a, uint32_t bias) { return mul_pairs(v, a | a << 16, bias); }
Pixels4 blend4(uint32_t s, Pixels4 a, Pixels4 d) {
  const Pixels4 s4 = Pixels4{} + s;
  if (s >> 24 == 255) {
    constexpr uint32_t kBias = 0x007F007Fu;
    const Pixels4 inv = 255 - a;
    return add_pairs_saturated(mul_lanes(s4, a, kBias), mul_lanes(d, inv, kBias)) |
           add_pairs_saturated(mul_lanes(s4 >> 8, a, kBias), mul_lanes(d >> 8, inv, kBias)) << 8;
  }
  const Pixels4 src = mul_lanes(s4, a, 0x00800080u) | mul_lanes(s4 >> 8, a, 0x00800080u) << 8;
  const Pixels4 inv = 255 - (src >> 24);
  return src + (mul_lanes(d, inv, 0x00800080u) | mul_lanes(d >> 8, inv, 0x00800080u) << 8);
}

}  // namespace pixel_fill_detail

void blend_coverage_run(uint32_t* row, const uint8_t* coverage, size_t n, uint32_t s) {
  namespace k = pixel_fill_detail;
  size_t x = 0;
  for (; x + 4 <= n; x += 4) {
    uint32_t four;
    std::memcpy(&four, coverage + x, 4);
    if (four == 0) continue;
    const Pixels4 a{coverage[x], coverage[x + 1], coverage[x + 2], coverage[x + 3]};
    Pixels4 d;
    std::memcpy(&d, row + x, sizeof d);
    d = k::blend4(s, a, d);
    std::memcpy(row + x, &d, sizeof d);
  }
  for (; x < n; ++x)
    if (const uint32_t a = coverage[x]) row[x] = blend_at_coverage(s, a, row[x]);
}

void blend_mask_stretches(PixelView px, int64_t left, int64_t top, const MaskStretches& m, uint32_t s) {
  namespace k = pixel_fill_detail;
  // Thin shapes (a line's mask) have stretches of two or three pixels on
  // thousands of rows: one four-pixel blend each rather than single pixels.
  const int64_t room = int64_t(px.width) - left;
  for (int y = 0; y < m.height; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(px.data + size_t(top + y) * size_t(px.stride)) + left;
    const uint8_t* cov = m.coverage + size_t(y) * size_t(m.width);
    for (uint32_t i = m.first[y]; i < m.first[y + 1]; ++i) {
      const auto [begin, end] = m.stretches[i];
      const int64_t whole = begin + (end - begin) / 4 * 4;
      if (whole > begin) blend_coverage_run(row + begin, cov + begin, size_t(whole - begin), s);
      if (whole == end) continue;
      if (whole + 4 > room) {
        blend_coverage_run(row + whole, cov + whole, size_t(end - whole), s);
        continue;
      }
      uint8_t tail[4] = {0, 0, 0, 0};
      std::memcpy(tail, cov + whole, size_t(end - whole));
      const Pixels4 a{tail[0], tail[1], tail[2], tail[3]};
      Pixels4 d;
      std::memcpy(&d, row + whole, sizeof d);
      d = k::blend4(s, a, d);
      std::memcpy(row + whole, &d, sizeof d);
    }
  }
}

void fill_bounded_box(PixelView px, const FixedBox& b, uint32_t premultiplied) {
  namespace d = pixel_fill_detail;
  if (b.empty()) return;
  const d::SolidRun run{px, premultiplied};
  int64_t y0 = b.y0 >> 8;
  const int64_t y1 = b.y1 >> 8;
  const int64_t ft = b.y0 & (d::kOne - 1), fb = b.y1 & (d::kOne - 1);
  if (y1 > y0) {
    if (ft) run.rows(b, y0, y0 + 1, d::kOne - ft), ++y0;
    if (y1 > y0) run.rows(b, y0, y1, d::kOne);
    if (fb) run.rows(b, y1, y1 + 1, fb);
  } else {
    run.rows(b, y0, y0 + 1, b.y1 - b.y0);
  }
}

bool fill_fixed_box(PixelView px, const FixedBox& asked, const FixedBox& clip, uint32_t premultiplied) {
  const auto part = bounded_box(fill_bounds(px, clip), asked, pixel_reach(asked));
  if (!part) return false;
  fill_bounded_box(px, *part, premultiplied);
  return true;
}

SolidPixels::SolidPixels() : probe_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1)) {}
SolidPixels::~SolidPixels() { cairo_surface_destroy(probe_); }

uint32_t SolidPixels::pixel(Color asked) {
  // The theme's substitutions are behind a lock: a colour asked again while
  // they hold skips both them and the kept pixels' table.
  const auto bits = std::bit_cast<std::array<uint32_t, 4>>(asked);
  const uint32_t generation = look_generation();
  const uint64_t mixed = uint64_t(bits[0]) * 0x9E3779B97F4A7C15ull ^ uint64_t(bits[1]) * 0xC2B2AE3D27D4EB4Full ^
                         uint64_t(bits[2]) * 0x165667B19E3779F9ull ^ uint64_t(bits[3]) * 0x27D4EB2F165667C5ull;
  Recent& r = recent_[size_t(mixed >> 54)];
  if (r.used && r.generation == generation && r.asked == bits) return r.pixel;
  const uint32_t p = substituted(asked);
  r = {bits, p, generation, true};
  return p;
}

uint32_t SolidPixels::substituted(Color asked) {
  const Color c = substitute_color(asked);
  const auto bits = std::bit_cast<std::array<uint32_t, 4>>(c);
  const uint64_t key = uint64_t(bits[0]) * 0x9E3779B97F4A7C15ull ^ uint64_t(bits[1]) * 0xC2B2AE3D27D4EB4Full ^
                       uint64_t(bits[2]) << 17 ^ bits[3];
  auto it = pixels_.find(key);
  if (it != pixels_.end() && std::bit_cast<std::array<uint32_t, 4>>(it->second.first) == bits)
    return it->second.second;
  if (pixels_.size() >= 4096) pixels_.clear();
  cairo_t* cr = cairo_create(probe_);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(probe_);
  const uint32_t p = *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(probe_));
  pixels_.insert_or_assign(key, std::pair{c, p});
  return p;
}

}  // namespace kova::ui
