#pragma once
// Checkbox: a square with a check mark and a label to its right; a press
// anywhere on it publishes the toggled value. The view shows the new value
// once the application has stored it.

#include <functional>

#include "toolkit/controls/palette.h"
#include "toolkit/widget/text.h"

namespace kova::ui {

struct CheckboxStatus {
  enum class Kind : uint8_t { Active, Hovered, Disabled };
  Kind kind = Kind::Active;
  bool is_checked = false;
};
struct CheckboxStyle {
  Background background = kTransparent;
  Color icon_color;
  Border border;
  std::optional<Color> text_color;
};
using CheckboxClass = std::function<CheckboxStyle(const Theme&, CheckboxStatus)>;
CheckboxStyle default_checkbox_style(const Theme& theme, CheckboxStatus status);

struct CheckboxLook {
  std::string label;
  Length width = Length::shrink();
  float size = 15, spacing = 8;
  TextLook text;
  Font icon_font = Font::with_name("Inter");
  std::string icon = "\u2713";
  std::optional<float> icon_size;
};
LayoutBox checkbox_layout(PlainParagraph& label, const CheckboxLook& look, Renderer& r, const Limits& limits);
void checkbox_draw(const PlainParagraph& label, const CheckboxLook& look, const CheckboxStyle& style, bool checked,
                   Renderer& r, const InheritedStyle& inherited, const LayoutBox& layout, const Rectangle& viewport);

template <class Msg>
class Checkbox final : public Widget<Msg> {
 public:
  Checkbox(std::string label, bool checked) : checked_(checked) {
    look_.label = std::move(label);
    look_.text.content = look_.label;
  }

  KOVA_UI_SETTER(Checkbox, on_toggle, std::function<Msg(bool)>, on_toggle_ = std::move(v))
  KOVA_UI_SETTER(Checkbox, width, Length, look_.width = v)
  KOVA_UI_SETTER(Checkbox, size, float, look_.size = v)
  KOVA_UI_SETTER(Checkbox, spacing, float, look_.spacing = v)
  KOVA_UI_SETTER(Checkbox, text_size, float, look_.text.size = v)
  KOVA_UI_SETTER(Checkbox, font, Font, look_.text.font = std::move(v))
  KOVA_UI_SETTER(Checkbox, style, CheckboxClass, class_ = std::move(v))

  Lengths size() const override { return {look_.width, Length::shrink()}; }
  LayoutBox layout(StateTree& tree, Renderer& r, const Limits& limits) override {
    return checkbox_layout(tree.state_as<PlainParagraph>(), look_, r, limits);
  }
  void draw(const StateTree& tree, Renderer& r, const Theme& theme, const InheritedStyle& inherited,
            const LayoutBox& layout, const Cursor& cursor, const Rectangle& viewport) const override {
    CheckboxStatus status{CheckboxStatus::Kind::Active, checked_};
    if (!on_toggle_)
      status.kind = CheckboxStatus::Kind::Disabled;
    else if (cursor.is_over(layout.bounds))
      status.kind = CheckboxStatus::Kind::Hovered;
    checkbox_draw(tree.state_as<PlainParagraph>(), look_, class_(theme, status), checked_, r, inherited, layout,
                  viewport);
  }
  StateTag tag() const override { return tag_of<PlainParagraph>(); }
  StatePtr state() const override { return make_state(PlainParagraph{}); }
  EventStatus on_event(StateTree&, const Event& e, const LayoutBox& layout, const Cursor& cursor, Renderer&,
                       Clipboard&, WidgetShell<Msg>& shell, const Rectangle&) override {
    if ((is_left_press(e) || std::holds_alternative<event::FingerPressed>(e)) && cursor.is_over(layout.bounds) &&
        on_toggle_) {
      shell.publish(on_toggle_(!checked_));
      return EventStatus::Captured;
    }
    return EventStatus::Ignored;
  }
  Interaction mouse_interaction(const StateTree&, const LayoutBox& layout, const Cursor& cursor, const Rectangle&,
                                const Renderer&) const override {
    return on_toggle_ && cursor.is_over(layout.bounds) ? Interaction::Pointer : Interaction::None;
  }

 private:
  bool checked_;
  CheckboxLook look_;
  std::function<Msg(bool)> on_toggle_;
  CheckboxClass class_ = default_checkbox_style;
};

}  // namespace kova::ui
