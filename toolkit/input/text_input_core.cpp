#include "toolkit/input/text_input_core.h"

#include <cmath>

#include "core/text/utf8.h"

namespace kova::ui {
namespace text_input_detail {

using std::chrono::milliseconds;

float text_size_of(const TextInputSettings& s, const Renderer& r) { return s.text_size.value_or(r.default_size()); }
Font font_of(const TextInputSettings& s, const Renderer& r) { return s.font.value_or(r.default_font()); }

TextSpec spec_for(const TextInputSettings& s, const Renderer& r, std::string content, float height, Vertical v) {
  TextSpec spec;
  spec.content = std::move(content);
  spec.bounds = {kInfinity, height};
  spec.size = text_size_of(s, r);
  spec.line_height = s.line_height;
  spec.font = font_of(s, r);
  spec.horizontal = Horizontal::Left;
  spec.vertical = v;
  spec.shaping = Shaping::Advanced;
  return spec;
}

const Rectangle& text_box_of(const LayoutBox& layout) { return layout.children[0].bounds; }

float grapheme_x(const Paragraph& p, size_t i) {
  auto pos = p.grapheme_position(i);
  return pos ? pos->x : 0;
}

float alignment_shift(Horizontal a, float min_width, float W) {
  if (min_width > W || a == Horizontal::Left) return 0;
  return a == Horizontal::Center ? (W - min_width) / 2 : W - min_width;
}

bool is_control(UChar32 c) { return (c >= 0 && c <= 0x1F) || (c >= 0x7F && c <= 0x9F); }

// A byte that starts no valid sequence reads as U+FFFD of one byte.
bool is_bad_utf8(const Utf8Char& ch) { return ch.len == 1 && ch.cp == 0xFFFD; }

std::vector<std::string> characters_of(std::string_view text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size();) {
    const Utf8Char ch = utf8_char_at(text, i);
    if (!is_bad_utf8(ch)) out.emplace_back(text.substr(i, ch.len));  // malformed bytes are dropped
    i += ch.len;
  }
  return out;
}
UChar32 first_code_point(std::string_view text) {
  if (text.empty()) return -1;
  const Utf8Char ch = utf8_char_at(text, 0);
  return is_bad_utf8(ch) ? -1 : UChar32(ch.cp);
}

std::string strip_controls(std::string_view text) {
  std::string out;
  for (const auto& ch : characters_of(text))
    if (!is_control(first_code_point(ch))) out += ch;
  return out;
}

// Rebuilds the value paragraph at once so later events of the batch see the
// new text. Same settings as the layout's, so the next layout does not shape
// the text a second time.
void refresh(const TextInputSettings& s, TextInputState& st, const Renderer& r, const LayoutBox& layout) {
  st.value_paragraph.update(
      spec_for(s, r, s.displayed().to_text(), text_box_of(layout).height, Vertical::Center));
}

float paragraph_y(const Paragraph& p, const Rectangle& tb) {
  if (p.vertical_alignment() == Vertical::Center) return tb.y + tb.height / 2;
  return tb.y + (tb.height - p.min_bounds().height) / 2;
}

}  // namespace text_input_detail

void TextInputState::focus_now(Instant now) {
  focus = FocusRecord{now, now, true};
  text_cursor = TextCursor::index(kTextEnd);
}

LayoutBox text_input_layout(const TextInputSettings& s, TextInputState& st, Renderer& r, const Limits& L) {
  using namespace text_input_detail;  // NOLINT: local helpers
  const float size = text_size_of(s, r);
  const float lh = s.line_height.to_absolute(size);
  const float aw = std::max(L.max.width, 0.0f), ah = std::max(L.max.height, 0.0f);
  Padding p;
  p.top = std::min(s.padding.top, ah);
  p.bottom = std::min(s.padding.bottom, ah - p.top);
  p.left = std::min(s.padding.left, aw);
  p.right = std::min(s.padding.right, aw - p.left);
  const Limits text_limits = L.width(s.width).shrink(p);
  const Size area = text_limits.resolve(s.width, Length::fixed(lh), {0, 0});
  st.placeholder_paragraph.update(spec_for(s, r, s.placeholder, area.height, Vertical::Center));
  st.value_paragraph.update(spec_for(s, r, s.displayed().to_text(), area.height, Vertical::Center));
  const Size outer{area.width + p.horizontal(), area.height + p.vertical()};
  if (!s.icon) {
    LayoutBox text(area);
    text.move_to({p.left, p.top});
    return LayoutBox(outer, {std::move(text)});
  }
  TextSpec icon = spec_for(s, r, s.icon->code_point, area.height, Vertical::Center);
  icon.font = s.icon->font;
  icon.size = s.icon->size.value_or(r.default_size());
  icon.horizontal = Horizontal::Center;
  st.icon_paragraph.update(icon);
  const float iw = st.icon_paragraph.min_bounds().width;
  LayoutBox text(Size{std::max(area.width - iw - s.icon->spacing, 0.0f), area.height});
  LayoutBox icon_box(Size{iw, area.height});
  if (s.icon->side == IconSide::Left) {
    text.move_to({p.left + iw + s.icon->spacing, p.top});
    icon_box.move_to({p.left, p.top});
  } else {
    text.move_to({p.left, p.top});
    icon_box.move_to({p.left + area.width - iw, p.top});
  }
  return LayoutBox(outer, {std::move(text), std::move(icon_box)});
}

std::optional<size_t> text_input_hit(const TextInputSettings& s, const TextInputState& st, const Rectangle& tb,
                                     float pointer_x, bool require_positive_target) {
  using namespace text_input_detail;  // NOLINT: local helpers
  const Paragraph& para = st.value_paragraph.paragraph();
  const size_t n = s.value.length();
  if (auto bidi = text_input_visual_runs(s.secure, s.direction, s.neutral_direction, para, s.value)) {
    std::optional<float> c;
    if (st.is_focused()) c = caret_x(bidi->carets, st.text_cursor.moving_end(n));
    const float origin = text_origin(bidi->base_right_to_left, s.alignment, tb.width, bidi->line_width, c);
    return std::min(nearest_caret(bidi->carets, pointer_x - tb.x - origin), n);
  }
  const float target = pointer_x - tb.x - alignment_shift(s.alignment, para.min_bounds().width, tb.width);
  if (require_positive_target && target <= 0) return std::nullopt;
  float scroll = 0;
  if (st.is_focused())
    scroll = std::max(grapheme_x(para, st.text_cursor.moving_end(n)) + 5 - tb.width, 0.0f);
  auto byte = para.hit_test({target + scroll, tb.height / 2});
  if (!byte) return std::nullopt;
  const std::string& text = st.value_paragraph.text();
  return std::min(grapheme_count(std::string_view(text).substr(0, std::min(*byte, text.size()))),
                  s.displayed().length());
}

namespace text_input_detail {
EventStatus text_input_event_handled(TextInputSettings& s, TextInputState& st, const Event& event,
                                     const LayoutBox& layout, const Cursor& cursor, Renderer& r,
                                     Clipboard& clipboard, TextInputEffects& out,
                                     std::optional<RedrawRequest>& redraw);
}

EventStatus text_input_event(TextInputSettings& s, TextInputState& st, const Event& event, const LayoutBox& layout,
                             const Cursor& cursor, Renderer& r, Clipboard& clipboard, TextInputEffects& out,
                             std::optional<RedrawRequest>& redraw) {
  using namespace text_input_detail;  // NOLINT: local helpers
  const EventStatus status = text_input_event_handled(s, st, event, layout, cursor, r, clipboard, out, redraw);
  // A focused field keeps a redraw asked for at the caret's next turn, so the
  // caret blinks in any loop that delivers asked-for redraws (a focus, click
  // or key press starts the chain; each asked-for redraw carries it on).
  if (st.focus && st.focus->window_focused && !std::holds_alternative<event::WindowRedrawRequested>(event)) {
    const Instant now = ui_now();
    const auto e = std::chrono::duration_cast<milliseconds>(now - st.focus->updated_at).count();
    const Instant next = e < 0 ? st.focus->updated_at + milliseconds(500) : now + milliseconds(500 - e % 500);
    redraw = earliest(redraw, RedrawRequest{false, next});
  }
  return status;
}

namespace text_input_detail {

// One event's view of the field: the settings, the state and where the effects go.
struct TextInputCall {
  TextInputSettings& s;
  TextInputState& st;
  const LayoutBox& layout;
  Renderer& r;
  Clipboard& clipboard;
  TextInputEffects& out;
  Instant now;

  void changed(TextInputEffects::Kind k) const {
    out.emits.emplace_back(k, s.value.to_text());
    refresh(s, st, r, layout);
  }
};

ClickKind next_click_kind(const TextInputState& st, Point at, Instant now) {
  if (st.last_click && st.last_click->time < now && st.last_click->position == at &&
      st.last_click->button == MouseButton::Left && now - st.last_click->time <= milliseconds(300))
    return st.last_click->kind == ClickKind::Single   ? ClickKind::Double
           : st.last_click->kind == ClickKind::Double ? ClickKind::Triple
                                                      : ClickKind::Double;
  return ClickKind::Single;
}

EventStatus text_input_press(const TextInputCall& c, const std::optional<Point>& press_at) {
  TextInputSettings& s = c.s;
  TextInputState& st = c.st;
  if (!press_at || !c.layout.bounds.contains(*press_at)) {
    st.focus.reset();
    return EventStatus::Ignored;
  }
  if (!st.focus) st.focus = FocusRecord{c.now, c.now, true};
  const Rectangle& tb = text_box_of(c.layout);
  const ClickKind kind = next_click_kind(st, *press_at, c.now);
  const size_t n = s.value.length();
  switch (kind) {
    case ClickKind::Single: {
      const size_t pos = text_input_hit(s, st, tb, press_at->x, true).value_or(0);
      if (st.modifiers.shift())
        st.text_cursor.select_between(st.text_cursor.anchor(n), pos);
      else
        st.text_cursor = TextCursor::index(pos);
      st.dragging = true;
      break;
    }
    case ClickKind::Double:
      if (s.secure) {
        st.text_cursor.select_all(s.value);
      } else {
        const size_t pos = text_input_hit(s, st, tb, press_at->x, false).value_or(0);
        st.text_cursor.select_between(s.value.word_start_before(pos), s.value.word_end_after(pos));
      }
      st.dragging = false;
      break;
    case ClickKind::Triple:
      st.text_cursor.select_all(s.value);
      st.dragging = false;
      break;
  }
  st.last_click = ClickRecord{c.now, *press_at, MouseButton::Left, kind};
  return EventStatus::Captured;
}

// Presses, releases and drags of the mouse or a finger; nothing when the event is none of them.
std::optional<EventStatus> text_input_pointer(const TextInputCall& c, const Event& event, const Cursor& cursor) {
  if (is_left_press(event)) return text_input_press(c, cursor.available ? std::optional(cursor.position) : std::nullopt);
  if (auto* f = std::get_if<event::FingerPressed>(&event)) return text_input_press(c, f->position);
  if (auto* rel = std::get_if<event::ButtonReleased>(&event); (rel && rel->button == MouseButton::Left) ||
                                                              std::holds_alternative<event::FingerLifted>(event) ||
                                                              std::holds_alternative<event::FingerLost>(event)) {
    c.st.dragging = false;
    return EventStatus::Ignored;
  }
  std::optional<float> move_x;
  if (auto* m = std::get_if<event::CursorMoved>(&event)) move_x = m->position.x;
  if (auto* f = std::get_if<event::FingerMoved>(&event)) move_x = f->position.x;
  if (!move_x) return std::nullopt;
  if (!c.st.dragging) return EventStatus::Ignored;
  const size_t pos = text_input_hit(c.s, c.st, text_box_of(c.layout), *move_x, false).value_or(0);
  c.st.text_cursor.select_between(c.st.text_cursor.anchor(c.s.value.length()), pos);
  return EventStatus::Captured;
}

// Select all, copy, cut and paste; nothing when the letter is none of them.
std::optional<EventStatus> text_input_chord(const TextInputCall& c, std::string_view letter, Modifiers mods) {
  TextInputSettings& s = c.s;
  TextInputState& st = c.st;
  size_t lo = 0, hi = 0;
  const bool has_sel = st.text_cursor.selected_range(s.value.length(), lo, hi);
  if (letter == "a") {
    st.text_cursor.select_all(s.value);
    return EventStatus::Captured;
  }
  if (letter == "c" && !s.secure) {
    if (has_sel) c.clipboard.write(s.value.slice(lo, hi).to_text());
    return EventStatus::Captured;
  }
  if (letter == "x" && !s.secure) {
    if (!s.enabled) return EventStatus::Ignored;
    // Nothing selected: nothing is copied and nothing deleted.
    if (!has_sel) return EventStatus::Captured;
    c.clipboard.write(s.value.slice(lo, hi).to_text());
    edit_delete(s.value, st.text_cursor);
    c.changed(TextInputEffects::Kind::Change);
    return EventStatus::Captured;
  }
  if (letter == "v" && !mods.alt()) {
    if (!s.enabled) return EventStatus::Ignored;
    InputValue content =
        st.pending_paste ? *st.pending_paste : InputValue::from_text(strip_controls(c.clipboard.read().value_or("")));
    edit_paste(s.value, st.text_cursor, content);
    st.pending_paste = std::move(content);
    c.changed(TextInputEffects::Kind::Paste);
    return EventStatus::Captured;
  }
  return std::nullopt;
}

EventStatus text_input_move_key(const TextInputCall& c, NamedKey k, Modifiers mods) {
  TextInputSettings& s = c.s;
  TextCursor& cur = c.st.text_cursor;
  if (auto bidi = text_input_visual_runs(s.secure, s.direction, s.neutral_direction, c.st.value_paragraph.paragraph(), s.value)) {
    const MoveKey mk = k == NamedKey::ArrowLeft    ? MoveKey::Left
                       : k == NamedKey::ArrowRight ? MoveKey::Right
                       : k == NamedKey::Home       ? MoveKey::Home
                                                   : MoveKey::End;
    visual_key_move(s.value, cur, *bidi, mk, mods);
    return EventStatus::Captured;
  }
  const size_t n = s.value.length();
  const TextCursor at = cur.normalised(n);
  const bool shift = mods.shift();
  if (k == NamedKey::Home) {
    shift ? cur.select_between(at.start, 0) : cur.place_caret(0);
  } else if (k == NamedKey::End) {
    shift ? cur.select_between(at.start, n) : cur.place_caret(n);
  } else if (k == NamedKey::ArrowLeft) {
    if (mods.command() && !s.secure)
      shift ? cur.extend_word_back(s.value) : cur.caret_word_back(s.value);
    else
      shift ? cur.extend_back(s.value) : cur.caret_back(s.value);
  } else {
    if (mods.command() && !s.secure)
      shift ? cur.extend_word_forward(s.value) : cur.caret_word_forward(s.value);
    else
      shift ? cur.extend_forward(s.value) : cur.caret_forward(s.value);
  }
  return EventStatus::Captured;
}

EventStatus text_input_named_key(const TextInputCall& c, NamedKey key, Modifiers mods) {
  TextInputSettings& s = c.s;
  TextInputState& st = c.st;
  const size_t n = s.value.length();
  size_t lo = 0, hi = 0;
  const bool has_sel = st.text_cursor.selected_range(n, lo, hi);
  const TextCursor at = st.text_cursor.normalised(n);
  switch (key) {
    case NamedKey::Enter:
      c.out.emits.emplace_back(TextInputEffects::Kind::Submit, std::string());
      return EventStatus::Captured;
    case NamedKey::Backspace:
      if (!s.enabled) return EventStatus::Ignored;
      if (mods.command() && !has_sel) {
        if (s.secure)
          st.text_cursor.select_between(0, at.end);
        else
          st.text_cursor.extend_word_back(s.value);
      }
      edit_backspace(s.value, st.text_cursor);
      c.changed(TextInputEffects::Kind::Change);
      return EventStatus::Captured;
    case NamedKey::Delete:
      if (!s.enabled) return EventStatus::Ignored;
      if (mods.command() && !has_sel) {
        if (s.secure)
          st.text_cursor.select_between(at.end, n);
        else
          st.text_cursor.extend_word_forward(s.value);
      }
      edit_delete(s.value, st.text_cursor);
      c.changed(TextInputEffects::Kind::Change);
      return EventStatus::Captured;
    case NamedKey::ArrowLeft:
    case NamedKey::ArrowRight:
    case NamedKey::Home:
    case NamedKey::End: return text_input_move_key(c, key, mods);
    case NamedKey::Escape:
      st.focus.reset();
      st.dragging = false;
      st.pending_paste.reset();
      st.modifiers = {};
      return EventStatus::Captured;
    case NamedKey::Tab:
    case NamedKey::ArrowUp:
    case NamedKey::ArrowDown: return EventStatus::Ignored;
    default: return EventStatus::Captured;
  }
}

// A key press, or typed text without a key press of its own (an input method
// commit), which acts as a key press with text.
EventStatus text_input_key(const TextInputCall& c, const event::KeyPressed& kp, bool committed) {
  TextInputSettings& s = c.s;
  TextInputState& st = c.st;
  if (!committed) st.modifiers = kp.modifiers;
  if (!st.focus) return EventStatus::Ignored;
  st.focus->updated_at = c.now;
  const Modifiers mods{uint8_t(kp.modifiers.bits | (committed ? st.modifiers.bits : 0))};
  // A layout whose letters the platform cannot name still reports the key's position.
  const bool is_char =
      kp.key.named == NamedKey::None || (kp.key.named == NamedKey::Unidentified && !kp.key.physical.empty());
  if (mods.command() && is_char)
    if (auto status = text_input_chord(c, kp.key.shortcut(), mods)) return *status;
  // A Control chord types nothing: under a non-Latin layout the platform
  // reports the layout's letter as text with it (Ctrl+C in a password field
  // must not type the letter on the C key). Control with Alt is AltGr.
  const bool chord = !committed && mods.control() && !mods.alt();
  if (!kp.text.empty() && !chord) {
    // A disabled input takes no key that types, whatever it types.
    if (!s.enabled) return EventStatus::Ignored;
    st.pending_paste.reset();
    if (!is_control(first_code_point(kp.text))) {
      // Every character the key typed (a lam-alef key types two) goes in.
      for (const auto& ch : characters_of(kp.text))
        if (!is_control(first_code_point(ch))) edit_insert(s.value, st.text_cursor, ch);
      st.focus->updated_at = c.now;
      c.changed(TextInputEffects::Kind::Change);
      return EventStatus::Captured;
    }
  }
  return text_input_named_key(c, kp.key.named, mods);
}

// Key releases, modifier changes and the window's focus and redraws.
EventStatus text_input_other(const TextInputCall& c, const Event& event, std::optional<RedrawRequest>& redraw) {
  TextInputState& st = c.st;
  if (auto* kr = std::get_if<event::KeyReleased>(&event)) {
    st.modifiers = kr->modifiers;
    if (!st.focus) {
      st.pending_paste.reset();
      return EventStatus::Ignored;
    }
    if (kr->key.shortcut() == "v") st.pending_paste.reset();
    if (kr->key.named == NamedKey::Tab || kr->key.named == NamedKey::ArrowUp || kr->key.named == NamedKey::ArrowDown)
      return EventStatus::Ignored;
    return EventStatus::Captured;
  }
  if (auto* m = std::get_if<event::ModifiersChanged>(&event)) {
    st.modifiers = m->modifiers;
    return EventStatus::Ignored;
  }
  if (std::holds_alternative<event::WindowUnfocused>(event)) {
    if (st.focus) st.focus->window_focused = false;
    return EventStatus::Ignored;
  }
  if (std::holds_alternative<event::WindowFocused>(event)) {
    if (st.focus) {
      st.focus->window_focused = true;
      st.focus->updated_at = c.now;
      redraw = earliest(redraw, RedrawRequest{true, {}});
    }
    return EventStatus::Ignored;
  }
  if (auto* rr = std::get_if<event::WindowRedrawRequested>(&event)) {
    if (st.focus && st.focus->window_focused) {
      st.focus->now = rr->at;
      const auto e = std::chrono::duration_cast<milliseconds>(rr->at - st.focus->updated_at).count();
      const auto next = rr->at + milliseconds(500 - (e % 500 + 500) % 500);
      redraw = earliest(redraw, RedrawRequest{false, next});
    }
    return EventStatus::Ignored;
  }
  return EventStatus::Ignored;
}

EventStatus text_input_event_handled(TextInputSettings& s, TextInputState& st, const Event& event,
                                     const LayoutBox& layout, const Cursor& cursor, Renderer& r,
                                     Clipboard& clipboard, TextInputEffects& out,
                                     std::optional<RedrawRequest>& redraw) {
  const TextInputCall call{s, st, layout, r, clipboard, out, ui_now()};
  if (auto status = text_input_pointer(call, event, cursor)) return *status;
  if (auto* kp = std::get_if<event::KeyPressed>(&event)) return text_input_key(call, *kp, false);
  if (auto* tc = std::get_if<event::TextCommitted>(&event)) {
    event::KeyPressed committed;
    committed.key.named = NamedKey::Unidentified;
    committed.text = tc->text;
    committed.modifiers = st.modifiers;
    return text_input_key(call, committed, true);
  }
  return text_input_other(call, event, redraw);
}
}  // namespace text_input_detail

void text_input_draw(const TextInputSettings& s, const TextInputState& st, Renderer& r, const Theme& theme,
                     const LayoutBox& layout, const Cursor& cursor, const Rectangle& viewport) {
  using namespace text_input_detail;  // NOLINT: local helpers
  TextInputStatus status = TextInputStatus::Active;
  if (!s.enabled)
    status = TextInputStatus::Disabled;
  else if (st.is_focused())
    status = TextInputStatus::Focused;
  else if (cursor.is_over(layout.bounds))
    status = TextInputStatus::Hovered;
  const TextInputStyle style = s.style(theme, status);
  r.fill_quad(Quad{layout.bounds, style.border, {}}, style.background);
  if (s.icon && layout.children.size() > 1)
    r.fill_paragraph(st.icon_paragraph.paragraph(), layout.children[1].bounds.center(), style.icon, viewport);

  const Rectangle& tb = text_box_of(layout);
  const float W = tb.width, H = tb.height;
  const bool shown = st.focus && st.focus->window_focused;
  bool blink_on = false;
  if (shown) {
    const auto e = std::chrono::duration_cast<milliseconds>(st.focus->now - st.focus->updated_at).count();
    // An edit or key press after the last redraw counts as its own instant:
    // the caret shows at once.
    blink_on = e < 0 || (e / 500) % 2 == 0;
  }
  const bool caret_on = shown && s.enabled && blink_on;
  const size_t n = s.value.length();
  const TextCursor c = st.text_cursor.normalised(n);
  size_t lo = 0, hi = 0;
  const bool has_sel = st.text_cursor.selected_range(n, lo, hi);
  const bool has_value = !s.value.empty();
  const Paragraph& value_p = st.value_paragraph.paragraph();
  const Paragraph& place_p = st.placeholder_paragraph.paragraph();

  if (auto bidi = text_input_visual_runs(s.secure, s.direction, s.neutral_direction, value_p, s.value)) {
    std::optional<float> cx;
    if (shown) cx = caret_x(bidi->carets, c.end);
    const float origin = text_origin(bidi->base_right_to_left, s.alignment, W, bidi->line_width, cx);
    r.with_layer(tb, [&](Renderer& rr) {
      if (shown && has_sel) {
        for (const Span& sp : selection_spans(bidi->carets, lo, hi)) {
          const float x0 = std::max(sp.left + origin, 0.0f), x1 = std::min(sp.right + origin, W);
          if (x1 - x0 >= 0.5f) rr.fill_quad(Quad{Rectangle{tb.x + x0, tb.y, x1 - x0, H}, {}, {}}, style.selection);
        }
      } else if (caret_on && cx) {
        float left = std::floor(tb.x + origin + *cx);
        left = std::clamp(left, tb.x, std::max(tb.x, tb.x + W - 1));
        rr.fill_quad(Quad{Rectangle{left, tb.y, 1, H}, {}, {}}, style.value);
      }
      if (has_value) {
        rr.fill_paragraph(value_p, {tb.x + origin, paragraph_y(value_p, tb)}, style.value, tb);
      } else {
        const float P = place_p.min_bounds().width;
        const bool rtl = P > W ? visual_caret_table(place_p).line_right_to_left : bidi->base_right_to_left;
        float o = 0;
        if (rtl)
          o = (s.alignment == Horizontal::Left || P > W) ? W - P : s.alignment == Horizontal::Center ? (W - P) / 2 : 0;
        else
          o = (s.alignment == Horizontal::Left || P > W) ? 0 : s.alignment == Horizontal::Center ? (W - P) / 2 : W - P;
        rr.fill_paragraph(place_p, {tb.x + o, paragraph_y(place_p, tb)}, style.placeholder, tb);
      }
    });
    return;
  }

  // Plain model.
  float scroll = 0;
  std::optional<Rectangle> mark;
  Color mark_color = style.value;
  if (shown) {
    if (!has_sel) {
      const float x = grapheme_x(value_p, c.end);
      scroll = std::max(x + 5 - W, 0.0f);
      if (caret_on) mark = Rectangle{std::floor(tb.x + x), tb.y, 1, H};
    } else {
      const float xl = grapheme_x(value_p, lo), xu = grapheme_x(value_p, hi);
      mark = Rectangle{tb.x + xl, tb.y, xu - xl, H};
      mark_color = style.selection;
      scroll = c.end == lo ? std::max(xl + 5 - W, 0.0f) : std::max(xu + 5 - W, 0.0f);
    }
  }
  const Paragraph& drawn = has_value ? value_p : place_p;
  const Color text_color = has_value ? style.value : style.placeholder;
  const float shift = alignment_shift(s.alignment, drawn.min_bounds().width, W);
  auto paint = [&](Renderer& rr) {
    if (mark) rr.fill_quad(Quad{mark->translated({shift - scroll, 0}), {}, {}}, mark_color);
    rr.fill_paragraph(drawn, {tb.x + shift - scroll, paragraph_y(drawn, tb)}, text_color, tb);
  };
  if (shown && has_sel)
    r.with_layer(tb, paint);
  else
    paint(r);
}

TextInputStyle default_text_input_style(const Theme& theme, TextInputStatus status) {
  const auto p = extended_palette(theme);
  TextInputStyle s;
  s.background = p.background.base.color;
  s.border = Border{p.background.strong.color, 1, Radius(2)};
  s.icon = p.background.weak.text;
  s.placeholder = p.background.strong.color;
  s.value = p.background.base.text;
  s.selection = p.primary.weak.color;
  switch (status) {
    case TextInputStatus::Hovered: s.border.color = p.background.base.text; break;
    case TextInputStatus::Focused: s.border.color = p.primary.strong.color; break;
    case TextInputStatus::Disabled:
      s.background = p.background.weak.color;
      s.value = p.background.strong.color;
      break;
    default: break;
  }
  return s;
}

}  // namespace kova::ui
