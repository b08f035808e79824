#pragma once
// The few controls the shell screens need before the shared control widgets
// land: a button with a status-driven style, a single-line text input and a
// pane grid that places pane contents in the regions of a split tree. Kept
// small on purpose; they follow the toolkit's widget contract so that the
// screens can switch to the shared controls without other changes.
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/widget/container.h"
#include "toolkit/widget/text.h"
#include "toolkit/widget/widget.h"

namespace kova {

enum class ButtonStatus : uint8_t { Active, Hovered, Pressed, Disabled };

struct ButtonStyle {
  std::optional<ui::Background> background;
  ui::Color text_color = ui::kWhite;
  ui::Border border;
  ui::Shadow shadow;
};

using ButtonStyleFn = std::function<ButtonStyle(const ui::Theme&, ButtonStatus)>;

namespace stand_in_detail {
struct ButtonState {
  bool pressed = false;
};
struct InputState {
  bool focused = false;
};
}  // namespace stand_in_detail

// A pressable box around one element. Without a message it is inert and
// draws with the active look.
template <class Msg>
class ShellButton final : public ui::Widget<Msg> {
 public:
  explicit ShellButton(ui::Element<Msg> content) : content_(std::move(content)) {
    box_.padding = ui::Padding(5, 10);
  }
  KOVA_UI_SETTER(ShellButton, on_press, std::optional<Msg>, on_press_ = std::move(v))
  KOVA_UI_SETTER(ShellButton, width, ui::Length, box_.width = v)
  KOVA_UI_SETTER(ShellButton, height, ui::Length, box_.height = v)
  KOVA_UI_SETTER(ShellButton, padding, ui::Padding, box_.padding = v)
  KOVA_UI_SETTER(ShellButton, clip, bool, clip_ = v)
  KOVA_UI_SETTER(ShellButton, style, ButtonStyleFn, style_ = std::move(v))

  bool has_press() const { return on_press_.has_value(); }
  ButtonStyle style_for(const ui::Theme& t, ButtonStatus s) const {
    return style_ ? style_(t, s) : ButtonStyle{};
  }

  ui::Lengths size() const override { return {box_.width, box_.height}; }
  ui::LayoutBox layout(ui::StateTree& tree, ui::Renderer& r, const ui::Limits& limits) override {
    return ui::container_layout(box_, limits, [&](const ui::Limits& l) {
      return content_->layout(tree.children[0], r, l);
    });
  }
  void draw(const ui::StateTree& tree, ui::Renderer& r, const ui::Theme& theme,
            const ui::InheritedStyle& inherited, const ui::LayoutBox& layout,
            const ui::Cursor& cursor, const ui::Rectangle& viewport) const override {
    auto visible = layout.bounds.intersection(viewport);
    if (!visible) return;
    ButtonStatus status = ButtonStatus::Active;
    if (!on_press_)
      status = ButtonStatus::Active;
    else if (tree.template state_as<stand_in_detail::ButtonState>().pressed)
      status = ButtonStatus::Pressed;
    else if (cursor.is_over(layout.bounds))
      status = ButtonStatus::Hovered;
    const ButtonStyle s = style_for(theme, status);
    if (s.background || s.border.width > 0 || s.shadow.color.a > 0)
      r.fill_quad(ui::Quad{layout.bounds, s.border, s.shadow},
                  s.background.value_or(ui::Background{ui::kTransparent}));
    ui::InheritedStyle child = inherited;
    child.text_color = s.text_color;
    content_->draw(tree.children[0], r, theme, child, layout.children[0], cursor,
                   clip_ ? *visible : viewport);
  }
  ui::StateTag tag() const override { return ui::tag_of<stand_in_detail::ButtonState>(); }
  ui::StatePtr state() const override { return ui::make_state(stand_in_detail::ButtonState{}); }
  std::vector<ui::StateTree> children() const override {
    std::vector<ui::StateTree> c;
    c.push_back(ui::StateTree::build(content_));
    return c;
  }
  void diff(ui::StateTree& tree) const override {
    tree.diff_children<Msg>(std::span<const ui::Element<Msg>>(&content_, 1));
  }
  void operate(ui::StateTree& tree, const ui::LayoutBox& layout, ui::Renderer& r,
               ui::Operation& op) override {
    op.container(nullptr, layout.bounds, [&](ui::Operation& o) {
      content_->operate(tree.children[0], layout.children[0], r, o);
    });
  }
  ui::EventStatus on_event(ui::StateTree& tree, const ui::Event& event, const ui::LayoutBox& layout,
                           const ui::Cursor& cursor, ui::Renderer& r, ui::Clipboard& clipboard,
                           ui::WidgetShell<Msg>& shell, const ui::Rectangle& viewport) override {
    if (content_->on_event(tree.children[0], event, layout.children[0], cursor, r, clipboard, shell,
                           viewport) == ui::EventStatus::Captured)
      return ui::EventStatus::Captured;
    if (!on_press_) return ui::EventStatus::Ignored;
    auto& st = tree.template state_as<stand_in_detail::ButtonState>();
    if (ui::is_left_press(event) && cursor.is_over(layout.bounds)) {
      st.pressed = true;
      shell.request_redraw();
      return ui::EventStatus::Captured;
    }
    if (auto* rel = std::get_if<ui::event::ButtonReleased>(&event);
        rel && rel->button == ui::MouseButton::Left) {
      if (!st.pressed) return ui::EventStatus::Ignored;
      st.pressed = false;
      shell.request_redraw();
      if (cursor.is_over(layout.bounds)) {
        shell.publish(*on_press_);
        return ui::EventStatus::Captured;
      }
    }
    return ui::EventStatus::Ignored;
  }
  ui::Interaction mouse_interaction(const ui::StateTree& tree, const ui::LayoutBox& layout,
                                    const ui::Cursor& cursor, const ui::Rectangle& viewport,
                                    const ui::Renderer& r) const override {
    const ui::Interaction inner =
        content_->mouse_interaction(tree.children[0], layout.children[0], cursor, viewport, r);
    if (inner != ui::Interaction::None) return inner;
    return on_press_ && cursor.is_over(layout.bounds) ? ui::Interaction::Pointer
                                                      : ui::Interaction::None;
  }

 private:
  ui::Element<Msg> content_;
  std::optional<Msg> on_press_;
  ui::ContainerBox box_;
  bool clip_ = true;
  ButtonStyleFn style_;
};

// A single-line text input found by its id. A click focuses it; typed text
// and Backspace send the edited value, Enter sends the submit message. The
// value shown is the caller's (masked with bullets when asked).
template <class Msg>
class ShellTextInput final : public ui::Widget<Msg> {
 public:
  ShellTextInput(std::string placeholder, std::string value)
      : placeholder_(std::move(placeholder)), value_(std::move(value)) {
    box_.width = ui::Length::fill();
    box_.padding = ui::Padding(5);
  }
  KOVA_UI_SETTER(ShellTextInput, id, std::string, id_ = ui::WidgetId{std::move(v)})
  KOVA_UI_SETTER(ShellTextInput, on_input, std::function<Msg(std::string)>,
                 on_input_ = std::move(v))
  KOVA_UI_SETTER(ShellTextInput, on_submit, std::optional<Msg>, on_submit_ = std::move(v))
  KOVA_UI_SETTER(ShellTextInput, masked, bool, masked_ = v)
  KOVA_UI_SETTER(ShellTextInput, font, ui::Font, font_ = std::move(v))
  KOVA_UI_SETTER(ShellTextInput, size, float, size_ = v)
  KOVA_UI_SETTER(ShellTextInput, line_height, float, line_height_ = v)
  KOVA_UI_SETTER(ShellTextInput, width, ui::Length, box_.width = v)
  KOVA_UI_SETTER(ShellTextInput, padding, ui::Padding, box_.padding = v)
  KOVA_UI_SETTER(ShellTextInput, text_color, ui::Color, text_color_ = v)
  KOVA_UI_SETTER(ShellTextInput, placeholder_color, ui::Color, placeholder_color_ = v)
  KOVA_UI_SETTER(ShellTextInput, border_color, ui::Color, border_color_ = v)
  KOVA_UI_SETTER(ShellTextInput, fill_color, ui::Color, fill_color_ = v)

  // What the field shows: the value (bullets when masked) or the placeholder.
  std::string shown_text() const {
    if (value_.empty()) return placeholder_;
    if (!masked_) return value_;
    std::string dots;
    for (char c : value_)
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) dots += "•";
    return dots;
  }
  const std::string& value() const { return value_; }

  ui::Lengths size() const override { return {box_.width, ui::Length::shrink()}; }
  ui::LayoutBox layout(ui::StateTree& tree, ui::Renderer& r, const ui::Limits& limits) override {
    ensure_text();
    return ui::container_layout(box_, limits, [&](const ui::Limits& l) {
      return (*text_)->layout(tree.children[0], r, l);
    });
  }
  void draw(const ui::StateTree& tree, ui::Renderer& r, const ui::Theme& theme,
            const ui::InheritedStyle& inherited, const ui::LayoutBox& layout,
            const ui::Cursor& cursor, const ui::Rectangle& viewport) const override {
    auto visible = layout.bounds.intersection(viewport);
    if (!visible || !text_) return;
    const bool focused = tree.template state_as<stand_in_detail::InputState>().focused;
    ui::Border b;
    b.width = 1;
    b.radius = std::min(theme.radius_small, 6.0f);
    b.color = focused ? ui::Color::rgb8(66, 165, 245) : border_color_;
    r.fill_quad(ui::Quad{layout.bounds, b, {}}, fill_color_);
    ui::InheritedStyle child = inherited;
    child.text_color = value_.empty() ? placeholder_color_ : text_color_;
    (*text_)->draw(tree.children[0], r, theme, child, layout.children[0], cursor, *visible);
  }
  ui::StateTag tag() const override { return ui::tag_of<stand_in_detail::InputState>(); }
  ui::StatePtr state() const override { return ui::make_state(stand_in_detail::InputState{}); }
  std::vector<ui::StateTree> children() const override {
    ensure_text();
    std::vector<ui::StateTree> c;
    c.push_back(ui::StateTree::build(*text_));
    return c;
  }
  void diff(ui::StateTree& tree) const override {
    ensure_text();
    tree.diff_children<Msg>(std::span<const ui::Element<Msg>>(&*text_, 1));
  }
  void operate(ui::StateTree& tree, const ui::LayoutBox& layout, ui::Renderer&,
               ui::Operation& op) override {
    op.text_input(&tree.template state_as<stand_in_detail::InputState>(), id_ ? &*id_ : nullptr,
                  layout.bounds);
  }
  ui::EventStatus on_event(ui::StateTree& tree, const ui::Event& event, const ui::LayoutBox& layout,
                           const ui::Cursor& cursor, ui::Renderer&, ui::Clipboard& clipboard,
                           ui::WidgetShell<Msg>& shell, const ui::Rectangle&) override {
    auto& st = tree.template state_as<stand_in_detail::InputState>();
    if (ui::is_left_press(event)) {
      const bool over = cursor.is_over(layout.bounds);
      if (over != st.focused) shell.request_redraw();
      st.focused = over;
      return over ? ui::EventStatus::Captured : ui::EventStatus::Ignored;
    }
    if (!st.focused) return ui::EventStatus::Ignored;
    if (auto* k = std::get_if<ui::event::KeyPressed>(&event)) {
      if (k->key.named == ui::NamedKey::Enter) {
        if (on_submit_) shell.publish(*on_submit_);
        return ui::EventStatus::Captured;
      }
      if (k->key.named == ui::NamedKey::Backspace) {
        if (!value_.empty() && on_input_) shell.publish(on_input_(drop_last_code_point(value_)));
        return ui::EventStatus::Captured;
      }
      if (k->modifiers.command() && k->key.character == "v") {
        if (auto pasted = clipboard.read(); pasted && on_input_)
          shell.publish(on_input_(value_ + *pasted));
        return ui::EventStatus::Captured;
      }
      if (!k->text.empty() && !k->modifiers.command() &&
          static_cast<unsigned char>(k->text[0]) >= 0x20) {
        if (on_input_) shell.publish(on_input_(value_ + k->text));
        return ui::EventStatus::Captured;
      }
      return ui::EventStatus::Ignored;
    }
    if (auto* t = std::get_if<ui::event::TextCommitted>(&event)) {
      if (on_input_ && !t->text.empty()) shell.publish(on_input_(value_ + t->text));
      return ui::EventStatus::Captured;
    }
    return ui::EventStatus::Ignored;
  }
  ui::Interaction mouse_interaction(const ui::StateTree&, const ui::LayoutBox& layout,
                                    const ui::Cursor& cursor, const ui::Rectangle&,
                                    const ui::Renderer&) const override {
    return cursor.is_over(layout.bounds) ? ui::Interaction::Text : ui::Interaction::None;
  }

  static std::string drop_last_code_point(std::string s) {
    while (!s.empty()) {
      const auto c = static_cast<unsigned char>(s.back());
      s.pop_back();
      if ((c & 0xC0) != 0x80) break;
    }
    return s;
  }

 private:
  void ensure_text() const {
    if (text_) return;
    ui::Text<Msg> t(shown_text());
    if (font_) t.font(*font_);
    t.size(size_)
        .line_height(ui::LineHeight::relative(line_height_))
        .shaping(ui::Shaping::Advanced);
    t.wrapping(ui::Wrapping::None);
    text_.emplace(std::move(t));
  }

  std::string placeholder_, value_;
  std::optional<ui::WidgetId> id_;
  std::function<Msg(std::string)> on_input_;
  std::optional<Msg> on_submit_;
  bool masked_ = false;
  std::optional<ui::Font> font_;
  float size_ = 14;
  float line_height_ = 1.3f;
  ui::ContainerBox box_;
  ui::Color text_color_ = ui::Color::rgb8(209, 212, 220);
  ui::Color placeholder_color_ = ui::Color::rgb8(149, 152, 161);
  ui::Color border_color_ = ui::Color::rgb8(54, 58, 69);
  ui::Color fill_color_ = ui::Color::rgb8(19, 23, 34);
  mutable std::optional<ui::Element<Msg>> text_;
};

// Places one element in each given rectangle (relative to the grid's
// origin); a left press inside a region sends that region's click message
// (the press still reaches the region's content).
template <class Msg>
class RegionGrid final : public ui::Widget<Msg> {
 public:
  struct Region {
    ui::Rectangle rect;
    ui::Element<Msg> content;
    std::optional<Msg> on_click;
  };
  explicit RegionGrid(std::vector<Region> regions) : regions_(std::move(regions)) {}

  ui::Lengths size() const override { return {ui::Length::fill(), ui::Length::fill()}; }
  ui::LayoutBox layout(ui::StateTree& tree, ui::Renderer& r, const ui::Limits& limits) override {
    const ui::Size size = limits.resolve(ui::Length::fill(), ui::Length::fill(), {0, 0});
    std::vector<ui::LayoutBox> boxes;
    for (size_t i = 0; i < regions_.size(); ++i) {
      const ui::Rectangle& rc = regions_[i].rect;
      ui::LayoutBox b = regions_[i].content->layout(
          tree.children[i], r, ui::Limits{{rc.width, rc.height}, {rc.width, rc.height}});
      b.move_to({rc.x, rc.y});
      boxes.push_back(std::move(b));
    }
    return ui::LayoutBox(size, std::move(boxes));
  }
  void draw(const ui::StateTree& tree, ui::Renderer& r, const ui::Theme& theme,
            const ui::InheritedStyle& style, const ui::LayoutBox& layout, const ui::Cursor& cursor,
            const ui::Rectangle& viewport) const override {
    for (size_t i = 0; i < regions_.size(); ++i) {
      auto vis = layout.children[i].bounds.intersection(viewport);
      if (!vis) continue;
      regions_[i].content->draw(tree.children[i], r, theme, style, layout.children[i], cursor,
                                *vis);
    }
  }
  std::vector<ui::StateTree> children() const override {
    std::vector<ui::StateTree> out;
    for (const auto& rg : regions_) out.push_back(ui::StateTree::build(rg.content));
    return out;
  }
  void diff(ui::StateTree& tree) const override {
    if (tree.children.size() > regions_.size()) tree.children.resize(regions_.size());
    for (size_t i = 0; i < tree.children.size(); ++i) tree.children[i].diff(regions_[i].content);
    for (size_t i = tree.children.size(); i < regions_.size(); ++i)
      tree.children.push_back(ui::StateTree::build(regions_[i].content));
  }
  void operate(ui::StateTree& tree, const ui::LayoutBox& layout, ui::Renderer& r,
               ui::Operation& op) override {
    op.container(nullptr, layout.bounds, [&](ui::Operation& o) {
      for (size_t i = 0; i < regions_.size(); ++i)
        regions_[i].content->operate(tree.children[i], layout.children[i], r, o);
    });
  }
  ui::EventStatus on_event(ui::StateTree& tree, const ui::Event& event, const ui::LayoutBox& layout,
                           const ui::Cursor& cursor, ui::Renderer& r, ui::Clipboard& clipboard,
                           ui::WidgetShell<Msg>& shell, const ui::Rectangle& viewport) override {
    ui::EventStatus status = ui::EventStatus::Ignored;
    for (size_t i = 0; i < regions_.size(); ++i) {
      if (ui::is_left_press(event) && regions_[i].on_click &&
          cursor.is_over(layout.children[i].bounds))
        shell.publish(*regions_[i].on_click);
      status = ui::merge(
          status, regions_[i].content->on_event(tree.children[i], event, layout.children[i], cursor,
                                                r, clipboard, shell, viewport));
    }
    return status;
  }
  ui::Interaction mouse_interaction(const ui::StateTree& tree, const ui::LayoutBox& layout,
                                    const ui::Cursor& cursor, const ui::Rectangle& viewport,
                                    const ui::Renderer& r) const override {
    ui::Interaction best = ui::Interaction::None;
    for (size_t i = 0; i < regions_.size(); ++i)
      best = ui::combine(best, regions_[i].content->mouse_interaction(
                                   tree.children[i], layout.children[i], cursor, viewport, r));
    return best;
  }

 private:
  std::vector<Region> regions_;
};

}  // namespace kova
