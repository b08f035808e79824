#pragma once
// Button: a padded box around one content element that publishes its message
// when a press that began on it ends on it. Left button and touch only.

#include <functional>
#include <variant>

#include "toolkit/controls/palette.h"
#include "toolkit/widget/widget.h"

namespace kova::ui {

enum class ButtonStatus : uint8_t { Active = 0, Hovered = 1, Pressed = 2, Disabled = 3 };

struct ButtonStyle {
  std::optional<Background> background;
  Color text_color = kWhite;
  Border border;
  Shadow shadow;
};
using ButtonClass = std::function<ButtonStyle(const Theme&, ButtonStatus)>;

ButtonStyle primary_button_style(const Theme& theme, ButtonStatus status);
ButtonStyle text_button_style(const Theme& theme, ButtonStatus status);
ButtonStyle danger_button_style(const Theme& theme, ButtonStatus status);
ButtonStyle secondary_button_style(const Theme& theme, ButtonStatus status);

struct ButtonState {
  bool is_pressed = false;
};

// The padded layout shared by the button and the scrollable: the content is
// laid out inside the padding, and a content that fills the limits eats the
// padding, top before bottom and left before right.
LayoutBox padded_layout(const Limits& limits, Length width, Length height, const Padding& padding,
                        const std::function<LayoutBox(const Limits&)>& layout_content);
// Paints the style's quad when it has a background, a border or a shadow.
void draw_button_box(Renderer& renderer, const ButtonStyle& style, const Rectangle& bounds);

template <class Msg>
class Button final : public Widget<Msg> {
 public:
  using Maker = std::function<Msg()>;
  using Action = std::variant<Msg, Maker>;

  explicit Button(Element<Msg> content) : content_(std::move(content)) {
    const Lengths hint = content_->size_hint();
    width_ = hint.width.fluid();
    height_ = hint.height.fluid();
  }

  KOVA_UI_SETTER(Button, on_press, Msg, on_press_ = Action(std::move(v)))
  KOVA_UI_SETTER(Button, on_press_with, Maker, on_press_ = Action(std::move(v)))
  KOVA_UI_SETTER(Button, on_press_maybe, std::optional<Msg>,
                 if (v) on_press_ = Action(std::move(*v)); else on_press_.reset())
  KOVA_UI_SETTER(Button, width, Length, width_ = v)
  KOVA_UI_SETTER(Button, height, Length, height_ = v)
  KOVA_UI_SETTER(Button, padding, Padding, padding_ = v)
  KOVA_UI_SETTER(Button, clip, bool, clip_ = v)
  KOVA_UI_SETTER(Button, style, ButtonClass, class_ = std::move(v))

  bool enabled() const { return on_press_.has_value(); }

  Lengths size() const override { return {width_, height_}; }
  LayoutBox layout(StateTree& tree, Renderer& renderer, const Limits& limits) override {
    return padded_layout(limits, width_, height_, padding_,
                         [&](const Limits& l) { return content_->layout(tree.children[0], renderer, l); });
  }
  void draw(const StateTree& tree, Renderer& renderer, const Theme& theme, const InheritedStyle&,
            const LayoutBox& layout, const Cursor& cursor, const Rectangle& viewport) const override {
    const Rectangle& b = layout.bounds;
    ButtonStatus status = ButtonStatus::Active;
    if (!on_press_)
      status = ButtonStatus::Disabled;
    else if (cursor.is_over(b))
      status = tree.state_as<ButtonState>().is_pressed ? ButtonStatus::Pressed : ButtonStatus::Hovered;
    const ButtonStyle style = class_(theme, status);
    draw_button_box(renderer, style, b);
    Rectangle content_viewport = viewport;
    if (clip_)
      if (auto v = b.intersection(viewport)) content_viewport = *v;
    content_->draw(tree.children[0], renderer, theme, InheritedStyle{style.text_color}, layout.children[0], cursor,
                   content_viewport);
  }
  StateTag tag() const override { return tag_of<ButtonState>(); }
  StatePtr state() const override { return make_state(ButtonState{}); }
  std::vector<StateTree> children() const override { return build_children(std::span(&content_, 1)); }
  void diff(StateTree& tree) const override { tree.diff_children(std::span(&content_, 1)); }
  void operate(StateTree& tree, const LayoutBox& layout, Renderer& renderer, Operation& operation) override {
    operation.container(nullptr, layout.bounds, [&](Operation& op) {
      content_->operate(tree.children[0], layout.children[0], renderer, op);
    });
  }
  EventStatus on_event(StateTree& tree, const Event& event, const LayoutBox& layout, const Cursor& cursor,
                       Renderer& renderer, Clipboard& clipboard, WidgetShell<Msg>& shell,
                       const Rectangle& viewport) override {
    if (content_->on_event(tree.children[0], event, layout.children[0], cursor, renderer, clipboard, shell,
                           viewport) == EventStatus::Captured)
      return EventStatus::Captured;
    auto& st = tree.state_as<ButtonState>();
    const bool press = is_left_press(event) || std::holds_alternative<event::FingerPressed>(event);
    const auto* released = std::get_if<event::ButtonReleased>(&event);
    const bool release = (released && released->button == MouseButton::Left) ||
                         std::holds_alternative<event::FingerLifted>(event);
    if (press) {
      if (on_press_ && cursor.is_over(layout.bounds)) {
        st.is_pressed = true;
        return EventStatus::Captured;
      }
      return EventStatus::Ignored;
    }
    if (release) {
      if (!on_press_) return EventStatus::Ignored;
      Msg message = make_message();
      if (!st.is_pressed) return EventStatus::Ignored;
      st.is_pressed = false;
      if (cursor.is_over(layout.bounds)) shell.publish(std::move(message));
      return EventStatus::Captured;
    }
    if (std::holds_alternative<event::FingerLost>(event)) st.is_pressed = false;
    return EventStatus::Ignored;
  }
  Interaction mouse_interaction(const StateTree&, const LayoutBox& layout, const Cursor& cursor, const Rectangle&,
                                const Renderer&) const override {
    return on_press_ && cursor.is_over(layout.bounds) ? Interaction::Pointer : Interaction::None;
  }
  std::optional<OverlayElement<Msg>> overlay(StateTree& tree, const LayoutBox& layout, Renderer& renderer,
                                             Vector translation) override {
    return content_->overlay(tree.children[0], layout.children[0], renderer, translation);
  }

 private:
  Msg make_message() const {
    if (auto* m = std::get_if<Msg>(&*on_press_)) return *m;
    return std::get<Maker>(*on_press_)();
  }

  Element<Msg> content_;
  std::optional<Action> on_press_;
  Length width_, height_;
  Padding padding_{5, 10};
  bool clip_ = false;
  ButtonClass class_ = primary_button_style;
};

template <class Msg>
Button<Msg> button_new(Element<Msg> content) {
  return Button<Msg>(std::move(content));
}

// A tool-pane button around a row: no padding, the row's fluid lengths.
template <class Msg, class RowT>
Element<Msg> button_of_row(RowT row, Msg message) {
  const Lengths s = row.size();
  Button<Msg> b{Element<Msg>(std::move(row))};
  return Element<Msg>(std::move(b).padding(Padding(0)).width(s.width.fluid()).height(s.height.fluid()).on_press(
      std::move(message)));
}

}  // namespace kova::ui
