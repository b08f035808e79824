#pragma once
// TextInput: the single-line editable text field. It edits the value it was
// built with and publishes the whole new text after every edit; the
// application stores it and builds the next view with it.

#include "toolkit/input/text_input_core.h"

namespace kova::ui {

template <class Msg>
class TextInput final : public Widget<Msg> {
 public:
  using OnText = std::function<Msg(std::string)>;

  TextInput(std::string placeholder, std::string_view value) {
    s_.placeholder = std::move(placeholder);
    s_.value = InputValue::from_text(value);
  }

  KOVA_UI_SETTER(TextInput, id, std::string, s_.id = WidgetId{std::move(v)})
  KOVA_UI_SETTER(TextInput, secure, bool, s_.secure = v)
  KOVA_UI_SETTER(TextInput, font, Font, s_.font = std::move(v))
  KOVA_UI_SETTER(TextInput, width, Length, s_.width = v)
  KOVA_UI_SETTER(TextInput, padding, Padding, s_.padding = v)
  KOVA_UI_SETTER(TextInput, size, float, s_.text_size = v)
  KOVA_UI_SETTER(TextInput, line_height, LineHeight, s_.line_height = v)
  KOVA_UI_SETTER(TextInput, align_x, Horizontal, s_.alignment = v)
  KOVA_UI_SETTER(TextInput, direction, TextDirection, s_.direction = v)
  KOVA_UI_SETTER(TextInput, neutral_direction, TextDirection, s_.neutral_direction = v)
  KOVA_UI_SETTER(TextInput, on_change, OnText, on_change_ = std::move(v); s_.enabled = bool(on_change_))
  KOVA_UI_SETTER(TextInput, on_paste, OnText, on_paste_ = std::move(v))
  KOVA_UI_SETTER(TextInput, on_submit, Msg, on_submit_ = std::move(v))
  KOVA_UI_SETTER(TextInput, icon, InputIcon, s_.icon = std::move(v))
  KOVA_UI_SETTER(TextInput, style, TextInputClass, s_.style = std::move(v))

  const TextInputSettings& settings() const { return s_; }

  Lengths size() const override { return {s_.width, Length::shrink()}; }
  LayoutBox layout(StateTree& tree, Renderer& renderer, const Limits& limits) override {
    return text_input_layout(s_, tree.state_as<TextInputState>(), renderer, limits);
  }
  void draw(const StateTree& tree, Renderer& renderer, const Theme& theme, const InheritedStyle&,
            const LayoutBox& layout, const Cursor& cursor, const Rectangle& viewport) const override {
    text_input_draw(s_, tree.state_as<TextInputState>(), renderer, theme, layout, cursor, viewport);
  }
  StateTag tag() const override { return tag_of<TextInputState>(); }
  StatePtr state() const override { return make_state(TextInputState{}); }
  void diff(StateTree& tree) const override {
    if (!on_change_) tree.state_as<TextInputState>().pending_paste.reset();
  }
  void operate(StateTree& tree, const LayoutBox& layout, Renderer&, Operation& operation) override {
    void* st = &tree.state_as<TextInputState>();
    const WidgetId* id = s_.id ? &*s_.id : nullptr;
    operation.focusable(st, id, layout.bounds);
    operation.text_input(st, id, layout.bounds);
  }
  EventStatus on_event(StateTree& tree, const Event& event, const LayoutBox& layout, const Cursor& cursor,
                       Renderer& renderer, Clipboard& clipboard, WidgetShell<Msg>& shell, const Rectangle&) override {
    TextInputEffects fx;
    std::optional<RedrawRequest> redraw;
    const EventStatus status = text_input_event(s_, tree.state_as<TextInputState>(), event, layout, cursor, renderer,
                                                clipboard, fx, redraw);
    for (auto& [kind, text] : fx.emits) {
      switch (kind) {
        case TextInputEffects::Kind::Change:
          if (on_change_) shell.publish(on_change_(std::move(text)));
          break;
        case TextInputEffects::Kind::Paste:
          if (on_paste_)
            shell.publish(on_paste_(std::move(text)));
          else if (on_change_)
            shell.publish(on_change_(std::move(text)));
          break;
        case TextInputEffects::Kind::Submit:
          if (on_submit_) shell.publish(*on_submit_);
          break;
      }
    }
    shell.merge_redraw(redraw);
    return status;
  }
  Interaction mouse_interaction(const StateTree&, const LayoutBox& layout, const Cursor& cursor, const Rectangle&,
                                const Renderer&) const override {
    if (!cursor.is_over(layout.bounds)) return Interaction::None;
    return on_change_ ? Interaction::Text : Interaction::Idle;
  }

 private:
  TextInputSettings s_;
  OnText on_change_, on_paste_;
  std::optional<Msg> on_submit_;
};

template <class Msg>
TextInput<Msg> text_input(std::string placeholder, std::string_view value) {
  return TextInput<Msg>(std::move(placeholder), value);
}

// An operation that focuses (or unfocuses) the text input with an id.
class FocusInput final : public Operation {
 public:
  FocusInput(std::string id, bool focus) : id_(std::move(id)), focus_(focus) {}
  void text_input(void* state, const WidgetId* id, const Rectangle&) override {
    if (!id || id->name != id_) return;
    auto* st = static_cast<TextInputState*>(state);
    if (focus_)
      st->focus_now(ui_now());
    else
      st->unfocus();
  }

 private:
  std::string id_;
  bool focus_;
};

}  // namespace kova::ui
