#include "toolkit/input/bidi.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "toolkit/text/paragraph.h"

namespace kova::ui {
namespace input_bidi_detail {

bool rtl_script(UChar32 c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
         (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
}

}  // namespace input_bidi_detail


BaseDirection base_direction(std::string_view text) {
  int32_t i = 0;
  const int32_t n = int32_t(text.size());
  while (i < n) {
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, n, c);
    if (c < 0) continue;
    const bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                       (c > 0xA9 && u_hasBinaryProperty(c, UCHAR_ALPHABETIC));
    if (!alpha) continue;
    return input_bidi_detail::rtl_script(c) ? BaseDirection::RightToLeft : BaseDirection::LeftToRight;
  }
  return BaseDirection::Undetermined;
}

CaretTable visual_caret_table(const Paragraph& paragraph) {
  CaretTable out;
  const ShapedBuffer& b = paragraph.buffer();
  if (b.lines.empty()) return out;
  const ShapedLine& line = b.lines.front();
  if (line.top >= b.size.height && line.top > 0) return out;
  out.line_width = line.width;
  out.line_right_to_left = line.rtl;
  const std::string_view text = std::string_view(b.text).substr(line.start, line.end - line.start);
  const std::vector<size_t> starts = grapheme_starts(text);
  const size_t n = starts.size();
  if (n == 0) return out;
  std::vector<std::optional<CaretBox>> boxes(n);
  for (const ShapedGlyph& g : line.glyphs) {
    const size_t gs = g.start >= line.start ? g.start - line.start : 0;
    const size_t ge = g.end >= line.start ? g.end - line.start : 0;
    // First grapheme: the largest start not greater than the glyph's start.
    const auto after = std::upper_bound(starts.begin(), starts.end(), gs);
    const size_t first = after == starts.begin() ? 0 : size_t(after - starts.begin()) - 1;
    if (starts[first] >= ge) continue;
    size_t last = first;
    while (last + 1 < n && starts[last + 1] < ge) ++last;
    const size_t s = last - first + 1;
    const float x = g.x + g.x_offset * g.font_size;
    const float w = g.width;
    for (size_t j = 0; j < s; ++j) {
      CaretBox share;
      share.level = g.level;
      if (g.level & 1) {
        share.left = x + float(s - j - 1) * w / float(s);
        share.right = x + float(s - j) * w / float(s);
      } else {
        share.left = x + float(j) * w / float(s);
        share.right = x + float(j + 1) * w / float(s);
      }
      auto& box = boxes[first + j];
      if (!box) {
        box = share;
      } else if (share.left < share.right) {
        if (box->right <= box->left) {
          box = share;
        } else {
          box->left = std::min(box->left, share.left);
          box->right = std::max(box->right, share.right);
        }
      }
    }
  }
  out.carets.resize(n);
  for (size_t k = 0; k < n; ++k) {
    if (boxes[k]) {
      out.carets[k] = *boxes[k];
    } else if (k == 0) {
      const float x = line.rtl ? line.width : 0;
      out.carets[k] = CaretBox{x, x, uint8_t(line.rtl ? 1 : 0)};
    } else {
      const float x = out.carets[k - 1].trailing();
      out.carets[k] = CaretBox{x, x, out.carets[k - 1].level};
    }
  }
  return out;
}

std::optional<BidiLayout> text_input_visual_runs(bool secure, TextDirection direction, TextDirection neutral,
                                                 const Paragraph& paragraph, const InputValue& value) {
  if (secure) return std::nullopt;
  bool base_rtl = direction == TextDirection::RightToLeft;
  if (direction == TextDirection::Auto) {
    const BaseDirection d = base_direction(value.to_text());
    base_rtl = d == BaseDirection::Undetermined ? neutral == TextDirection::RightToLeft : d == BaseDirection::RightToLeft;
  }
  CaretTable t = visual_caret_table(paragraph);
  const bool all_zero = std::all_of(t.carets.begin(), t.carets.end(), [](const CaretBox& b) { return b.level == 0; });
  if (!base_rtl && !t.line_right_to_left && all_zero) return std::nullopt;
  return BidiLayout{std::move(t.carets), t.line_width, t.line_right_to_left, base_rtl};
}

float caret_x(const std::vector<CaretBox>& carets, size_t p) {
  const size_t n = carets.size();
  if (n == 0) return 0;
  if (p == 0) return carets.front().leading();
  if (p >= n) return carets.back().trailing();
  const CaretBox& a = carets[p - 1];
  const CaretBox& b = carets[p];
  if (a.level > b.level && std::fabs(a.trailing() - b.leading()) >= 0.5f) return a.trailing();
  return b.leading();
}

size_t nearest_caret(const std::vector<CaretBox>& carets, float x) {
  size_t best = 0;
  float best_d = std::numeric_limits<float>::infinity();
  for (size_t p = 0; p <= carets.size(); ++p) {
    const float d = std::fabs(caret_x(carets, p) - x);
    if (d < best_d) best = p, best_d = d;
  }
  return best;
}

std::vector<Span> selection_spans(const std::vector<CaretBox>& carets, size_t lower, size_t upper) {
  std::vector<CaretBox> boxes;
  for (size_t k = lower; k < std::min(upper, carets.size()); ++k)
    if (carets[k].right > carets[k].left) boxes.push_back(carets[k]);
  std::sort(boxes.begin(), boxes.end(),
            [](const CaretBox& a, const CaretBox& b) { return std::strong_order(a.left, b.left) < 0; });
  std::vector<Span> spans;
  for (const CaretBox& b : boxes) {
    if (!spans.empty() && b.left <= spans.back().right + 0.5f)
      spans.back().right = std::max(spans.back().right, b.right);
    else
      spans.push_back({b.left, b.right});
  }
  return spans;
}

float text_origin(bool base_rtl, Horizontal alignment, float W, float L, std::optional<float> c) {
  if (base_rtl) {
    float origin = 0;
    if (alignment == Horizontal::Left || L > W)
      origin = W - L;
    else if (alignment == Horizontal::Center)
      origin = (W - L) / 2;
    if (c && *c + origin < 5) origin = 5 - *c;
    return origin;
  }
  float shift = 0;
  if (!(alignment == Horizontal::Left || L > W)) shift = alignment == Horizontal::Center ? (W - L) / 2 : W - L;
  return c ? shift - std::max(*c + 5 - W, 0.0f) : shift;
}

void visual_key_move(const InputValue& value, TextCursor& cursor, const BidiLayout& layout, MoveKey key,
                     Modifiers mods) {
  const size_t n = value.length();
  const auto c = cursor.normalised(n);
  const size_t anchor = c.start, moving = c.end;
  if (key == MoveKey::Home || key == MoveKey::End) {
    const size_t target = key == MoveKey::Home ? 0 : n;
    if (mods.shift())
      cursor.select_between(anchor, target);
    else
      cursor = TextCursor::index(target);
    return;
  }
  const bool right = key == MoveKey::Right;
  if (mods.control()) {
    const bool towards_start = right == layout.base_right_to_left;
    if (towards_start)
      mods.shift() ? cursor.extend_word_back(value) : cursor.caret_word_back(value);
    else
      mods.shift() ? cursor.extend_word_forward(value) : cursor.caret_word_forward(value);
    return;
  }
  if (anchor != moving && !mods.shift()) {
    const float xa = caret_x(layout.carets, anchor), xm = caret_x(layout.carets, moving);
    size_t pick;
    if (xa == xm)
      pick = right ? anchor : moving;
    else if (right)
      pick = xa > xm ? anchor : moving;
    else
      pick = xa < xm ? anchor : moving;
    cursor = TextCursor::index(pick);
    return;
  }
  std::vector<size_t> order(n + 1);
  std::iota(order.begin(), order.end(), size_t(0));
  std::vector<float> xs(n + 1);
  for (size_t p = 0; p <= n; ++p) xs[p] = caret_x(layout.carets, p);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return xs[a] < xs[b]; });
  const size_t at = size_t(std::find(order.begin(), order.end(), std::min(moving, n)) - order.begin());
  size_t target_at = at;
  if (right && at + 1 < order.size()) target_at = at + 1;
  if (!right && at > 0) target_at = at - 1;
  const size_t target = order[target_at];
  if (mods.shift())
    cursor.select_between(anchor, target);
  else
    cursor = TextCursor::index(target);
}

}  // namespace kova::ui
