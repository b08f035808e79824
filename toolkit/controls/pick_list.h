#pragma once
// PickList: a closed field showing the chosen option; a press opens a menu of
// all options below or above it, choosing one publishes the message and
// closes it. Control + wheel over the closed field steps through the options.

#include <cmath>

#include "toolkit/controls/pick_list_core.h"
#include "toolkit/controls/scrollable.h"

namespace kova::ui {

// The rows of an open menu: only the visible ones are drawn.
template <class Msg, class T>
class MenuList final : public Widget<Msg> {
 public:
  MenuList(const std::vector<T>* options, std::optional<size_t>* hovered, std::function<Msg(T)> on_selected, Font font,
           std::optional<float> text_size, Padding padding, Shaping shaping, MenuClass cls)
      : options_(options),
        hovered_(hovered),
        on_selected_(std::move(on_selected)),
        font_(std::move(font)),
        text_size_(text_size),
        padding_(padding),
        shaping_(shaping),
        class_(std::move(cls)) {}

  float row_height(const Renderer& r) const {
    return 1.3f * text_size_.value_or(r.default_size()) + padding_.top + padding_.bottom;
  }

  Lengths size() const override { return {Length::fill(), Length::shrink()}; }
  LayoutBox layout(StateTree&, Renderer& r, const Limits& limits) override {
    rows_ = row_height(r);
    return LayoutBox(limits.resolve(Length::fill(), Length::shrink(), {0, rows_ * float(options_->size())}));
  }
  void draw(const StateTree&, Renderer& r, const Theme& theme, const InheritedStyle&, const LayoutBox& layout,
            const Cursor&, const Rectangle& v) const override {
    const MenuStyle style = class_(theme);
    const Rectangle& b = layout.bounds;
    const float rh = row_height(r);
    const float offset = v.y - b.y;
    const size_t start = offset > 0 ? size_t(std::floor(offset / rh)) : 0;
    const size_t end = std::min(size_t(std::max(std::ceil((offset + v.height) / rh), 0.0f)), options_->size());
    for (size_t i = start; i < end; ++i) {
      const Rectangle row{b.x, b.y + rh * float(i), b.width, rh};
      const bool hovered = *hovered_ == i;
      if (hovered)
        r.fill_quad(Quad{Rectangle{row.x + style.border.width, row.y, row.width - 2 * style.border.width, rh},
                         Border{kTransparent, 0, style.border.radius}, {}},
                    style.selected_background);
      TextRun run;
      run.content = option_display_text((*options_)[i]);
      run.bounds = {kInfinity, rh};
      run.size = text_size_.value_or(r.default_size());
      run.line_height = LineHeight::relative(1.3f);
      run.font = font_;
      run.shaping = shaping_;
      run.vertical = Vertical::Center;
      r.fill_text(run, {row.x + padding_.left, row.center().y}, hovered ? style.selected_text_color : style.text_color, v);
    }
  }
  EventStatus on_event(StateTree&, const Event& e, const LayoutBox& layout, const Cursor& cursor, Renderer& r,
                       Clipboard&, WidgetShell<Msg>& shell, const Rectangle&) override {
    const Rectangle& b = layout.bounds;
    auto index_at = [&](Point p) { return size_t(std::max(std::floor((p.y - b.y) / row_height(r)), 0.0f)); };
    if (std::holds_alternative<event::CursorMoved>(e) && cursor.is_over(b)) {
      *hovered_ = index_at(cursor.position);
      return EventStatus::Ignored;
    }
    if (is_left_press(e) && cursor.is_over(b)) {
      if (*hovered_ && **hovered_ < options_->size()) {
        shell.publish(on_selected_((*options_)[**hovered_]));
        return EventStatus::Captured;
      }
      return EventStatus::Ignored;
    }
    if (std::holds_alternative<event::FingerPressed>(e) && cursor.is_over(b)) {
      *hovered_ = index_at(cursor.position);
      if (**hovered_ < options_->size()) {
        shell.publish(on_selected_((*options_)[**hovered_]));
        return EventStatus::Captured;
      }
    }
    return EventStatus::Ignored;
  }
  Interaction mouse_interaction(const StateTree&, const LayoutBox& layout, const Cursor& cursor, const Rectangle&,
                                const Renderer&) const override {
    return cursor.is_over(layout.bounds) ? Interaction::Pointer : Interaction::None;
  }

 private:
  const std::vector<T>* options_;
  std::optional<size_t>* hovered_;
  std::function<Msg(T)> on_selected_;
  Font font_;
  std::optional<float> text_size_;
  Padding padding_;
  Shaping shaping_;
  MenuClass class_;
  float rows_ = 0;
};

// The floating box of an open menu, with a scrollable list inside.
template <class Msg>
class MenuOverlay final : public Overlay<Msg> {
 public:
  MenuOverlay(Scrollable<Msg> list, StateTree* node, MenuClass cls, Point position, float width, float target_height)
      : list_(std::move(list)),
        node_(node),
        class_(std::move(cls)),
        position_(position),
        width_(width),
        target_height_(target_height) {}

  LayoutBox layout(Renderer& r, Size window) override {
    const MenuPlacement m = menu_placement(position_, width_, target_height_, window);
    LayoutBox box = list_.layout(*node_, r, m.limits);
    box.move_to(m.below ? Point{position_.x, position_.y + target_height_}
                        : Point{position_.x, position_.y - box.bounds.height});
    make_absolute(box);
    return box;
  }
  void draw(Renderer& r, const Theme& theme, const InheritedStyle& style, const LayoutBox& layout,
            const Cursor& cursor) const override {
    const MenuStyle s = class_(theme);
    r.fill_quad(Quad{layout.bounds, s.border, {}}, s.background);
    list_.draw(*node_, r, theme, style, layout, cursor, layout.bounds);
  }
  EventStatus on_event(const Event& e, const LayoutBox& layout, const Cursor& cursor, Renderer& r, Clipboard& cb,
                       WidgetShell<Msg>& shell) override {
    return list_.on_event(*node_, e, layout, cursor, r, cb, shell, layout.bounds);
  }
  Interaction mouse_interaction(const LayoutBox& layout, const Cursor& cursor, const Rectangle& viewport,
                                const Renderer& r) const override {
    return list_.mouse_interaction(*node_, layout, cursor, viewport, r);
  }

 private:
  mutable Scrollable<Msg> list_;
  StateTree* node_;
  MenuClass class_;
  Point position_;
  float width_, target_height_;
};

struct PickListState {
  StateTree menu;
  Modifiers modifiers;
  bool is_open = false;
  std::optional<size_t> hovered_option;
  std::vector<PlainParagraph> option_paragraphs;
  PlainParagraph placeholder_paragraph;
};

template <class Msg, class T>
class PickList final : public Widget<Msg> {
 public:
  PickList(std::vector<T> options, std::optional<T> selected, std::function<Msg(T)> on_select)
      : options_(std::move(options)), selected_(std::move(selected)), on_select_(std::move(on_select)) {}

  KOVA_UI_SETTER(PickList, placeholder, std::string, placeholder_ = std::move(v))
  KOVA_UI_SETTER(PickList, on_open, Msg, on_open_ = std::move(v))
  KOVA_UI_SETTER(PickList, on_close, Msg, on_close_ = std::move(v))
  KOVA_UI_SETTER(PickList, width, Length, width_ = v)
  KOVA_UI_SETTER(PickList, padding, Padding, padding_ = v)
  KOVA_UI_SETTER(PickList, text_size, float, text_size_ = v)
  KOVA_UI_SETTER(PickList, line_height, LineHeight, line_height_ = v)
  KOVA_UI_SETTER(PickList, font, Font, font_ = std::move(v))
  KOVA_UI_SETTER(PickList, shaping, Shaping, shaping_ = v)
  KOVA_UI_SETTER(PickList, handle, PickListHandle, handle_ = std::move(v))
  KOVA_UI_SETTER(PickList, style, PickListClass, class_ = std::move(v))
  KOVA_UI_SETTER(PickList, menu_style, MenuClass, menu_class_ = std::move(v))

  Lengths size() const override { return {width_, Length::shrink()}; }
  LayoutBox layout(StateTree& tree, Renderer& r, const Limits& limits) override {
    auto& st = tree.state_as<PickListState>();
    const float size = text_size_.value_or(r.default_size());
    const float lh = line_height_.to_absolute(size);
    st.option_paragraphs.resize(options_.size());
    auto spec = [&](std::string text) {
      TextSpec s;
      s.content = std::move(text);
      s.bounds = {kInfinity, lh};
      s.size = size;
      s.line_height = LineHeight::absolute(lh);
      s.font = font_.value_or(r.default_font());
      s.vertical = Vertical::Center;
      s.shaping = shaping_;
      return s;
    };
    float widest = 0;
    for (size_t i = 0; i < options_.size(); ++i) {
      st.option_paragraphs[i].update(spec(option_display_text(options_[i])));
      if (width_.kind == Length::Kind::Shrink) widest = std::max(widest, st.option_paragraphs[i].min_bounds().width);
    }
    if (placeholder_) {
      st.placeholder_paragraph.update(spec(*placeholder_));
      if (width_.kind == Length::Kind::Shrink) widest = std::max(widest, st.placeholder_paragraph.min_bounds().width);
    }
    const Size intrinsic{widest + size + padding_.left, lh};
    const Limits a = limits.width(width_).shrink(padding_);
    const Size s = a.resolve(width_, Length::shrink(), intrinsic);
    return LayoutBox(Size{s.width + padding_.horizontal(), s.height + padding_.vertical()});
  }
  void draw(const StateTree& tree, Renderer& r, const Theme& theme, const InheritedStyle&, const LayoutBox& layout,
            const Cursor& cursor, const Rectangle& viewport) const override {
    const auto& st = tree.state_as<PickListState>();
    const Rectangle& b = layout.bounds;
    const PickListStatus status = st.is_open ? PickListStatus::Opened
                                  : cursor.is_over(b) ? PickListStatus::Hovered
                                                      : PickListStatus::Active;
    const PickListStyle style = class_(theme, status);
    r.fill_quad(Quad{b, style.border, {}}, style.background);
    const float size = text_size_.value_or(r.default_size());
    if (handle_.kind != PickListHandle::Kind::None) {
      HandleIcon icon = handle_.kind == PickListHandle::Kind::Arrow ? PickListHandle::arrow_icon(handle_.arrow_size)
                        : (handle_.kind == PickListHandle::Kind::Dynamic && st.is_open) ? handle_.open
                                                                                        : handle_.closed;
      TextRun run;
      run.content = icon.code_point;
      run.size = icon.size.value_or(r.default_size());
      run.line_height = icon.line_height;
      run.font = icon.font;
      run.shaping = icon.shaping;
      run.bounds = {b.width, icon.line_height.to_absolute(run.size)};
      run.horizontal = Horizontal::Right;
      run.vertical = Vertical::Center;
      r.fill_text(run, {b.right() - padding_.right, b.center().y}, style.handle_color, viewport);
    }
    std::optional<std::string> label;
    if (selected_)
      label = option_display_text(*selected_);
    else if (placeholder_)
      label = *placeholder_;
    if (label) {
      TextRun run;
      run.content = *label;
      run.size = size;
      run.line_height = line_height_;
      run.font = font_.value_or(r.default_font());
      run.shaping = shaping_;
      run.bounds = {b.width - padding_.horizontal(), line_height_.to_absolute(size)};
      run.vertical = Vertical::Center;
      r.fill_text(run, {b.x + padding_.left, b.center().y}, selected_ ? style.text_color : style.placeholder_color,
                  viewport);
    }
  }
  StateTag tag() const override { return tag_of<PickListState>(); }
  StatePtr state() const override { return make_state(PickListState{}); }
  EventStatus on_event(StateTree& tree, const Event& e, const LayoutBox& layout, const Cursor& cursor, Renderer&,
                       Clipboard&, WidgetShell<Msg>& shell, const Rectangle&) override {
    auto& st = tree.state_as<PickListState>();
    const Rectangle& b = layout.bounds;
    if (is_left_press(e) || std::holds_alternative<event::FingerPressed>(e)) {
      if (st.is_open) {
        st.is_open = false;
        shell.invalidate_layout();  // the menu goes away at once
        if (on_close_) shell.publish(*on_close_);
        return EventStatus::Captured;
      }
      if (cursor.is_over(b)) {
        st.is_open = true;
        shell.invalidate_layout();  // the menu shows at once
        st.hovered_option.reset();
        if (selected_)
          for (size_t i = 0; i < options_.size(); ++i)
            if (options_[i] == *selected_) {
              st.hovered_option = i;
              break;
            }
        if (on_open_) shell.publish(*on_open_);
        return EventStatus::Captured;
      }
      return EventStatus::Ignored;
    }
    if (auto* w = std::get_if<event::WheelScrolled>(&e)) {
      if (w->delta.unit != ScrollDelta::Unit::Lines || !st.modifiers.control() || !cursor.is_over(b) || st.is_open)
        return EventStatus::Ignored;
      std::optional<size_t> at;
      if (selected_)
        for (size_t i = 0; i < options_.size(); ++i)
          if (options_[i] == *selected_) {
            at = i;
            break;
          }
      std::optional<size_t> next;
      if (w->delta.y < 0) {
        if (!selected_)
          next = options_.empty() ? std::nullopt : std::optional<size_t>(0);
        else if (at && *at + 1 < options_.size())
          next = *at + 1;
      } else if (w->delta.y > 0) {
        if (!selected_)
          next = options_.empty() ? std::nullopt : std::optional<size_t>(options_.size() - 1);
        else if (at && *at > 0)
          next = *at - 1;
      }
      if (next) shell.publish(on_select_(options_[*next]));
      return EventStatus::Captured;
    }
    if (auto* m = std::get_if<event::ModifiersChanged>(&e)) st.modifiers = m->modifiers;
    if (auto* k = std::get_if<event::KeyPressed>(&e)) st.modifiers = k->modifiers;
    if (auto* k = std::get_if<event::KeyReleased>(&e)) st.modifiers = k->modifiers;
    return EventStatus::Ignored;
  }
  Interaction mouse_interaction(const StateTree&, const LayoutBox& layout, const Cursor& cursor, const Rectangle&,
                                const Renderer&) const override {
    return cursor.is_over(layout.bounds) ? Interaction::Pointer : Interaction::None;
  }
  std::optional<OverlayElement<Msg>> overlay(StateTree& tree, const LayoutBox& layout, Renderer& r,
                                             Vector translation) override {
    auto& st = tree.state_as<PickListState>();
    if (!st.is_open) return std::nullopt;
    PickListState* sp = &st;
    auto on_select = on_select_;
    MenuList<Msg, T> list(
        &options_, &st.hovered_option,
        [sp, on_select](T option) {
          sp->is_open = false;
          return on_select(std::move(option));
        },
        font_.value_or(r.default_font()), text_size_, padding_, shaping_, menu_class_);
    Scrollable<Msg> scroller{Element<Msg>(std::move(list))};
    scroller.width(Length::fill()).height(Length::shrink());
    // The scroll offset survives while the menu is open and across reopening.
    if (st.menu.tag != tag_of<ScrollState>()) st.menu = StateTree::build(Element<Msg>(scroller_copy_for_state()));
    const Rectangle& b = layout.bounds;
    return OverlayElement<Msg>(MenuOverlay<Msg>(std::move(scroller), &st.menu, menu_class_,
                                                Point{b.x + translation.x, b.y + translation.y}, b.width, b.height));
  }

 private:
  // A list of the same shape, to build the menu's state node from.
  Scrollable<Msg> scroller_copy_for_state() {
    return Scrollable<Msg>(Element<Msg>(MenuList<Msg, T>(&options_, nullptr, {}, {}, {}, {}, {}, {})));
  }

  std::vector<T> options_;
  std::optional<T> selected_;
  std::function<Msg(T)> on_select_;
  std::optional<std::string> placeholder_;
  std::optional<Msg> on_open_, on_close_;
  Length width_ = Length::shrink();
  Padding padding_{5, 10};
  std::optional<float> text_size_;
  LineHeight line_height_ = LineHeight::relative(1.3f);
  std::optional<Font> font_;
  Shaping shaping_ = Shaping::Basic;
  PickListHandle handle_;
  PickListClass class_ = default_pick_list_style;
  MenuClass menu_class_ = default_menu_style;
};

template <class Msg, class T>
PickList<Msg, T> pick_list(std::vector<T> options, std::optional<T> selected, std::function<Msg(T)> on_select) {
  return PickList<Msg, T>(std::move(options), std::move(selected), std::move(on_select));
}

}  // namespace kova::ui
