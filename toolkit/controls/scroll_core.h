#pragma once
// The scrollable's retained state and its arithmetic, shared by every
// message type: offsets, scrollbar geometry, wheel, touch and drag moves,
// viewport notifications and scroll transactions.

#include <functional>

#include "toolkit/controls/palette.h"
#include "toolkit/widget/container.h"
#include "toolkit/widget/widget.h"

namespace kova::ui {

inline constexpr float kScrollLinePixels = 60;

enum class ScrollAnchor : uint8_t { Start, End };

struct Scrollbar {
  float width = 10;
  float margin = 0;
  float scroller_width = 10;
  ScrollAnchor anchor = ScrollAnchor::Start;
  std::optional<float> spacing;  // set: embedded, room reserved, always shown
};

struct ScrollDirection {
  enum class Kind : uint8_t { Vertical, Horizontal, Both };
  Kind kind = Kind::Vertical;
  std::optional<Scrollbar> vertical = Scrollbar{}, horizontal;

  static ScrollDirection vertical_bar(Scrollbar s = {}) { return {Kind::Vertical, s, std::nullopt}; }
  static ScrollDirection horizontal_bar(Scrollbar s = {}) { return {Kind::Horizontal, std::nullopt, s}; }
  static ScrollDirection both(Scrollbar v = {}, Scrollbar h = {}) { return {Kind::Both, v, h}; }
};

struct ScrollOffset {
  bool relative = false;
  float value = 0;
  static ScrollOffset absolute_px(float v) { return {false, v}; }
  static ScrollOffset relative_fraction(float r) { return {true, r}; }
  // The offset in pixels for a visible length b and a content length c.
  float absolute(float b, float c) const {
    return relative ? std::max((c - b) * value, 0.0f) : std::min(value, std::max(c - b, 0.0f));
  }
  friend bool operator==(const ScrollOffset&, const ScrollOffset&) = default;
};

struct ScrollViewport {
  ScrollOffset offset_x, offset_y;
  Rectangle bounds, content_bounds;
  Vector absolute_offset() const;
  // absolute / (content - visible) per axis; NaN when both lengths are equal.
  Vector relative_offset() const;
};

struct ScrollbarGeometry {
  Rectangle total_bounds, rail;
  std::optional<Rectangle> scroller;
  ScrollAnchor anchor = ScrollAnchor::Start;
};
struct ScrollbarPair {
  std::optional<ScrollbarGeometry> vertical, horizontal;
};

struct ScrollState {
  ScrollOffset offset_y, offset_x;
  std::optional<float> y_grabbed_at, x_grabbed_at;
  std::optional<ScrollViewport> last_notified;
  std::optional<Instant> last_scrolled;
  std::optional<Point> touched_at;
  Modifiers modifiers;

  void snap_to(float rx, float ry);
  void scroll_to(float ax, float ay);
  void scroll_by(Vector delta, const Rectangle& bounds, const Rectangle& content_bounds);
  // How far the content is shifted on each axis (0 on an axis that does not scroll).
  Vector translation(const ScrollDirection& d, const Rectangle& bounds, const Rectangle& content) const;
};

enum class ScrollableStatus : uint8_t { Active, Hovered, Dragged };
struct ScrollableStatusInfo {
  ScrollableStatus status = ScrollableStatus::Active;
  bool horizontal = false;  // bar hovered, or scroller dragged
  bool vertical = false;
};

struct RailStyle {
  std::optional<Background> background;
  Border border;
  Color scroller_color;
  Border scroller_border;
};
struct ScrollableStyle {
  ContainerStyle container;
  RailStyle vertical_rail, horizontal_rail;
  std::optional<Background> gap;
};
using ScrollableClass = std::function<ScrollableStyle(const Theme&, ScrollableStatusInfo)>;
ScrollableStyle default_scrollable_style(const Theme& theme, ScrollableStatusInfo status);

ScrollbarPair scrollbar_geometry(const ScrollState& state, const ScrollDirection& direction, const Rectangle& bounds,
                                 const Rectangle& content);

// The settings the shared code needs.
struct ScrollConfig {
  ScrollDirection direction;
  bool notifies = false;  // an on_scroll handler is set
};

// Runs one event through the scrollable. `content` hands the event to the
// content with the content cursor and viewport; `publish` receives each
// viewport to notify.
EventStatus scrollable_event(ScrollState& state, const ScrollConfig& config, const Event& event,
                             const Rectangle& bounds, const Rectangle& content, const Cursor& cursor,
                             const std::function<EventStatus(const Cursor&, const Rectangle&)>& deliver,
                             const std::function<void(const ScrollViewport&)>& publish);

// The content's cursor: shifted by the translation over the area, unavailable over a bar or outside.
Cursor scroll_content_cursor(const ScrollState& state, const ScrollDirection& d, const Rectangle& bounds,
                             const Rectangle& content, const Cursor& cursor);
Rectangle scroll_content_viewport(const ScrollState& state, const ScrollDirection& d, const Rectangle& bounds,
                                  const Rectangle& content);
Interaction scrollable_interaction(const ScrollState& state, const ScrollDirection& d, const Rectangle& bounds,
                                   const Rectangle& content, const Cursor& cursor,
                                   const std::function<Interaction(const Cursor&, const Rectangle&)>& inner);
void scrollable_draw(const ScrollState& state, const ScrollDirection& d, const ScrollableClass& cls, Renderer& renderer,
                     const Theme& theme, const Rectangle& bounds, const Rectangle& content, const Cursor& cursor,
                     const Rectangle& viewport,
                     const std::function<void(Renderer&, const Cursor&, const Rectangle&)>& draw_content);
// The content's limits inside the scrollable, and the room reserved for embedded bars.
LayoutBox scrollable_layout(const ScrollDirection& d, Length width, Length height, const Limits& limits,
                            const std::function<LayoutBox(const Limits&)>& layout_content);

}  // namespace kova::ui
