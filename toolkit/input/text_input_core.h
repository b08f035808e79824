#pragma once
// The single-line text input's settings, retained state, layout, events and
// drawing, shared by every message type. The widget (text_input.h) only turns
// what happens here into its messages.

#include <functional>

#include "toolkit/controls/palette.h"
#include "toolkit/input/bidi.h"
#include "toolkit/input/value.h"
#include "toolkit/text/paragraph.h"
#include "toolkit/widget/widget.h"

namespace kova::ui {

enum class TextInputStatus : uint8_t { Active = 0, Hovered = 1, Focused = 2, Disabled = 3 };

struct TextInputStyle {
  Background background = kTransparent;
  Border border;
  Color icon, placeholder, value, selection;
};
using TextInputClass = std::function<TextInputStyle(const Theme&, TextInputStatus)>;
TextInputStyle default_text_input_style(const Theme& theme, TextInputStatus status);

enum class IconSide : uint8_t { Left = 0, Right = 1 };
struct InputIcon {
  Font font;
  std::string code_point;  // UTF-8 of the one character
  std::optional<float> size;
  float spacing = 0;
  IconSide side = IconSide::Left;
};

struct TextInputSettings {
  std::optional<WidgetId> id;
  std::string placeholder;
  InputValue value;
  bool secure = false;
  std::optional<Font> font;
  Length width = Length::fill();
  Padding padding{5};
  std::optional<float> text_size;
  LineHeight line_height = LineHeight::relative(1.3f);
  Horizontal alignment = Horizontal::Left;
  TextDirection direction = TextDirection::Auto;
  // The interface's reading direction: an automatic input without letters reads this way.
  TextDirection neutral_direction = TextDirection::LeftToRight;
  bool enabled = false;  // an on_change handler is set
  std::optional<InputIcon> icon;
  TextInputClass style = default_text_input_style;

  // What the input shows: bullets when secure, else the value. Never the real
  // text of a secure input.
  InputValue displayed() const { return secure ? value.masked() : value; }
};

struct FocusRecord {
  Instant updated_at{};
  Instant now{};
  bool window_focused = true;
};
enum class ClickKind : uint8_t { Single, Double, Triple };
struct ClickRecord {
  Instant time{};
  Point position;
  MouseButton button = MouseButton::Left;
  ClickKind kind = ClickKind::Single;
};

struct TextInputState {
  TextCursor text_cursor;
  PlainParagraph value_paragraph, placeholder_paragraph, icon_paragraph;
  std::optional<InputValue> pending_paste;
  std::optional<FocusRecord> focus;
  std::optional<ClickRecord> last_click;
  Modifiers modifiers;
  bool dragging = false;

  bool is_focused() const { return focus.has_value(); }
  // Outside operations.
  void focus_now(Instant now);
  void unfocus() { focus.reset(); }
  void move_cursor_to_front() { text_cursor = TextCursor::index(0); }
  void move_cursor_to_end() { text_cursor = TextCursor::index(kTextEnd); }
  void move_cursor_to(size_t p) { text_cursor = TextCursor::index(p); }
  void select_all() { text_cursor = TextCursor::selection(0, kTextEnd); }
};

// What an event asks the widget to publish.
struct TextInputEffects {
  enum class Kind : uint8_t { Change, Paste, Submit };
  std::vector<std::pair<Kind, std::string>> emits;
};

LayoutBox text_input_layout(const TextInputSettings& s, TextInputState& st, Renderer& renderer, const Limits& limits);
EventStatus text_input_event(TextInputSettings& s, TextInputState& st, const Event& event, const LayoutBox& layout,
                             const Cursor& cursor, Renderer& renderer, Clipboard& clipboard, TextInputEffects& out,
                             std::optional<RedrawRequest>& redraw);
void text_input_draw(const TextInputSettings& s, const TextInputState& st, Renderer& renderer, const Theme& theme,
                     const LayoutBox& layout, const Cursor& cursor, const Rectangle& viewport);

// The grapheme under a pointer x: the bidirectional model when it applies,
// else the plain hit test, else none.
std::optional<size_t> text_input_hit(const TextInputSettings& s, const TextInputState& st, const Rectangle& text_box,
                                     float pointer_x, bool require_positive_target);

}  // namespace kova::ui
