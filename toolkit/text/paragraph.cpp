#include "toolkit/text/paragraph.h"

#include <mutex>
#include <shared_mutex>

#include "toolkit/text/font_system.h"
#include "toolkit/text/shaping_internal.h"

namespace kova::ui {

Paragraph::Paragraph() : buffer_(std::make_shared<ShapedBuffer>()) {}

Paragraph Paragraph::with_text(const TextSpec& spec) {
  auto& fs = FontSystem::instance();
  std::unique_lock lk(fs.lock());
  Paragraph p;
  p.line_height_ = spec.line_height.to_absolute(spec.size);
  p.buffer_ = shape_text_locked(spec.content, spec.font, spec.size, p.line_height_, spec.bounds,
                                spec.horizontal);
  p.font_ = spec.font;
  p.size_ = spec.size;
  p.horizontal_ = spec.horizontal;
  p.vertical_ = spec.vertical;
  p.shaping_ = spec.shaping;
  p.wrapping_ = spec.wrapping;
  p.bounds_ = spec.bounds;
  p.min_bounds_ = p.buffer_->measure();
  p.version_ = fs.version();
  return p;
}

ParagraphDifference Paragraph::compare(const TextSpec& spec) const {
  auto& fs = FontSystem::instance();
  std::shared_lock lk(fs.lock());
  if (version_ != fs.version() || size_ != spec.size ||
      line_height_ != spec.line_height.to_absolute(spec.size) || font_ != spec.font ||
      shaping_ != spec.shaping || wrapping_ != spec.wrapping || horizontal_ != spec.horizontal ||
      vertical_ != spec.vertical)
    return ParagraphDifference::Shape;
  if (bounds_ != spec.bounds) return ParagraphDifference::Bounds;
  return ParagraphDifference::None;
}

void Paragraph::resize(Size bounds) {
  // Private copy first: other holders keep the old layout, and references
  // recorded in layers stop reaching this one.
  auto own = std::make_shared<ShapedBuffer>(*buffer_);
  {
    auto& fs = FontSystem::instance();
    std::unique_lock lk(fs.lock());
    own->relayout(bounds);
  }
  buffer_ = std::move(own);
  bounds_ = bounds;
  min_bounds_ = buffer_->measure();
}

std::optional<Point> Paragraph::grapheme_position(size_t index) const {
  const ShapedBuffer& b = *buffer_;
  if (b.lines.empty()) return std::nullopt;
  const ShapedLine& line = b.lines.front();
  if (line.top >= b.size.height && line.top > 0) return std::nullopt;
  if (line.glyphs.empty()) return std::nullopt;
  const uint32_t offset = std::min(b.grapheme_start(index), line.end);
  auto gx = [](const ShapedGlyph& g) { return g.x + g.x_offset * g.font_size; };
  auto gy = [](const ShapedGlyph& g) { return g.y - g.y_offset * g.font_size; };
  std::optional<Point> trailing;
  for (const ShapedGlyph& g : line.glyphs) {
    if (g.start <= offset && offset < g.end) {
      const size_t n = std::max<size_t>(1, b.grapheme_count(g.start, g.end));
      const size_t k = b.grapheme_count(g.start, offset);
      float frac = float(k) / float(n);
      if (g.rtl()) frac = 1 - frac;
      return Point{gx(g) + frac * g.width, gy(g)};
    }
    if (g.end == offset) trailing = Point{gx(g) + (g.rtl() ? 0 : g.width), gy(g)};
  }
  if (trailing) return trailing;
  const ShapedGlyph& first = line.glyphs.front();
  return Point{gx(first) + (first.rtl() ? first.width : 0), gy(first)};
}

std::optional<size_t> Paragraph::hit_test(Point p) const {
  const ShapedBuffer& b = *buffer_;
  if (b.lines.empty()) return std::nullopt;
  const ShapedLine* line = &b.lines.front();
  for (const auto& l : b.lines)
    if (p.y >= l.top) line = &l;
  if (line->glyphs.empty()) return line->start;
  for (const ShapedGlyph& g : line->glyphs)
    if (p.x >= g.x && p.x < g.x + g.width) return g.start;
  const bool before = p.x < line->glyphs.front().x;
  // Past the left edge: the line's start in left-to-right text, its end in right-to-left.
  return (before != line->rtl) ? line->start : line->end;
}

void PlainParagraph::update(const TextSpec& spec) {
  if (!shaped_once_ || spec.content != text_) {
    text_ = spec.content;
    paragraph_ = Paragraph::with_text(spec);
    shaped_once_ = true;
    ++shapes_;
    return;
  }
  switch (paragraph_.compare(spec)) {
    case ParagraphDifference::None:
      break;
    case ParagraphDifference::Bounds:
      paragraph_.resize(spec.bounds);
      break;
    case ParagraphDifference::Shape:
      paragraph_ = Paragraph::with_text(spec);
      ++shapes_;
      break;
  }
}

}  // namespace kova::ui
