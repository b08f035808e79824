#pragma once
// A pane of a pane grid: an optional title bar (title content and controls,
// full or compact) above a body. The title bar is the handle by which a pane
// is dragged: a press on its pick area (neither title content nor controls).

#include "toolkit/widget/container.h"
#include "toolkit/widget/widget.h"

namespace kova::ui {

using ContainerClass = std::function<ContainerStyle(const Theme&)>;

template <class Msg>
class TitleBar {
 public:
  explicit TitleBar(Element<Msg> content) : content_(std::move(content)) {}

  KOVA_UI_SETTER(TitleBar, controls, Element<Msg>, full_ = std::move(v))
  KOVA_UI_SETTER(TitleBar, compact_controls, Element<Msg>, compact_ = std::move(v))
  KOVA_UI_SETTER(TitleBar, padding, Padding, padding_ = v)
  KOVA_UI_SETTER(TitleBar, always_show_controls, bool, always_show_ = v)
  KOVA_UI_SETTER(TitleBar, style, ContainerClass, class_ = std::move(v))

  // Which parts are active, from a laid-out title bar box.
  enum class Fit : uint8_t { NoControls, Fits, Compact, FullOnly };
  Fit fit(const LayoutBox& box) const {
    if (!full_) return Fit::NoControls;
    const LayoutBox& padded = box.children[0];
    if (padded.children.size() == 3) return Fit::Compact;
    const bool fits = padded.children[0].bounds.width + padded.children[1].bounds.width <= padded.bounds.width;
    return fits || compact_ ? Fit::Fits : Fit::FullOnly;
  }

  StateTree state() const {
    StateTree t;
    t.children.push_back(StateTree::build(content_));
    t.children.push_back(full_ ? StateTree::build(*full_) : StateTree{});
    t.children.push_back(compact_ ? StateTree::build(*compact_) : StateTree{});
    return t;
  }
  void diff(StateTree& t) const {
    if (t.children.size() != 3) {
      t = state();
      return;
    }
    if (compact_) t.children[2].diff(*compact_);
    if (full_) t.children[1].diff(*full_);
    t.children[0].diff(content_);
  }

  LayoutBox layout(StateTree& t, Renderer& r, Size max) {
    const Padding& p = padding_;
    const Size inner{std::max(max.width - p.left - p.right, 0.0f), std::max(max.height - p.top - p.bottom, 0.0f)};
    const Limits lim{{0, 0}, inner};
    LayoutBox title = content_->layout(t.children[0], r, lim);
    LayoutBox padded;
    auto hmax = [](float a, float b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b); };
    if (!full_) {
      padded = LayoutBox(Size{inner.width, title.bounds.height}, {});
      padded.children.push_back(std::move(title));
    } else {
      LayoutBox full = (*full_)->layout(t.children[1], r, lim);
      const float tw = title.bounds.width, fw = full.bounds.width;
      if (tw + fw <= inner.width || !compact_) {
        full.move_to({inner.width - fw, 0});
        padded = LayoutBox(Size{inner.width, hmax(title.bounds.height, full.bounds.height)}, {});
        padded.children.push_back(std::move(title));
        padded.children.push_back(std::move(full));
      } else {
        LayoutBox compact = (*compact_)->layout(t.children[2], r, lim);
        compact.move_to({inner.width - compact.bounds.width, 0});
        padded = LayoutBox(Size{inner.width, hmax(title.bounds.height, compact.bounds.height)}, {});
        padded.children.push_back(std::move(title));
        padded.children.push_back(std::move(full));
        padded.children.push_back(std::move(compact));
      }
    }
    padded.move_to({p.left, p.top});
    const Size s{padded.bounds.width + p.left + p.right, padded.bounds.height + p.top + p.bottom};
    return LayoutBox(s, {std::move(padded)});
  }

  bool in_pick_area(const LayoutBox& box, Point p) const {
    if (!box.bounds.contains(p)) return false;
    const LayoutBox& padded = box.children[0];
    const auto& c = padded.children;
    switch (fit(box)) {
      case Fit::NoControls: return !c[0].bounds.contains(p);
      case Fit::Fits: return !c[1].bounds.contains(p) && !c[0].bounds.contains(p);
      case Fit::Compact: return !c[2].bounds.contains(p) && !c[0].bounds.contains(p);
      case Fit::FullOnly: return !c[1].bounds.contains(p);
    }
    return false;
  }

  void draw(const StateTree& t, Renderer& r, const Theme& theme, const InheritedStyle& inherited,
            const LayoutBox& box, const Cursor& cursor, const Rectangle& viewport, bool show_controls) const {
    const ContainerStyle style = class_ ? class_(theme) : ContainerStyle{};
    InheritedStyle child = inherited;
    if (style.text_color) child.text_color = *style.text_color;
    draw_container_background(r, style, box.bounds);
    const LayoutBox& padded = box.children[0];
    const Fit f = fit(box);
    const bool controls_drawn = full_ && (show_controls || always_show_);
    if (controls_drawn) {
      if (f == Fit::Compact)
        (*compact_)->draw(t.children[2], r, theme, child, padded.children[2], cursor, viewport);
      else
        (*full_)->draw(t.children[1], r, theme, child, padded.children[1], cursor, viewport);
    }
    if (!(f == Fit::FullOnly && controls_drawn))
      content_->draw(t.children[0], r, theme, child, padded.children[0], cursor, viewport);
  }

  template <class F>
  void for_active(StateTree& t, const LayoutBox& box, F&& f) {
    const LayoutBox& padded = box.children[0];
    switch (fit(box)) {
      case Fit::NoControls: f(content_, t.children[0], padded.children[0]); break;
      case Fit::Fits:
        f(*full_, t.children[1], padded.children[1]);
        f(content_, t.children[0], padded.children[0]);
        break;
      case Fit::Compact:
        f(*compact_, t.children[2], padded.children[2]);
        f(content_, t.children[0], padded.children[0]);
        break;
      case Fit::FullOnly: f(*full_, t.children[1], padded.children[1]); break;
    }
  }

  std::optional<OverlayElement<Msg>> overlay(StateTree& t, const LayoutBox& box, Renderer& r, Vector tr) {
    const LayoutBox& padded = box.children[0];
    if (auto o = content_->overlay(t.children[0], padded.children[0], r, tr)) return o;
    if (!full_) return std::nullopt;
    if (fit(box) == Fit::Compact) return (*compact_)->overlay(t.children[2], padded.children[2], r, tr);
    return (*full_)->overlay(t.children[1], padded.children[1], r, tr);
  }

 private:
  Element<Msg> content_;
  std::optional<Element<Msg>> full_, compact_;
  Padding padding_;
  bool always_show_ = false;
  ContainerClass class_;
};

template <class Msg>
class PaneContent {
 public:
  explicit PaneContent(Element<Msg> body) : body_(std::move(body)) {}

  KOVA_UI_SETTER(PaneContent, title_bar, TitleBar<Msg>, title_ = std::move(v))
  KOVA_UI_SETTER(PaneContent, style, ContainerClass, class_ = std::move(v))

  bool has_title_bar() const { return title_.has_value(); }

  StateTree state() const {
    StateTree t;
    t.children.push_back(StateTree::build(body_));
    t.children.push_back(title_ ? title_->state() : StateTree{});
    return t;
  }
  void diff(StateTree& t) const {
    if (t.children.size() != 2) {
      t = state();
      return;
    }
    if (title_) title_->diff(t.children[1]);
    t.children[0].diff(body_);
  }

  LayoutBox layout(StateTree& t, Renderer& r, const Limits& limits) {
    if (!title_) return body_->layout(t.children[0], r, limits);
    const Size max = limits.max;
    LayoutBox bar = title_->layout(t.children[1], r, max);
    const float bh = bar.bounds.height;
    LayoutBox body = body_->layout(t.children[0], r, Limits{{0, 0}, {max.width, std::max(max.height - bh, 0.0f)}});
    body.move_to({0, bh});
    return LayoutBox(max, {std::move(bar), std::move(body)});
  }

  void draw(const StateTree& t, Renderer& r, const Theme& theme, const InheritedStyle& inherited,
            const LayoutBox& box, const Cursor& cursor, const Rectangle& viewport) const {
    const ContainerStyle style = class_ ? class_(theme) : ContainerStyle{};
    draw_container_background(r, style, box.bounds);
    if (!title_) {
      body_->draw(t.children[0], r, theme, inherited, box, cursor, viewport);
      return;
    }
    const bool show = cursor.is_over(box.bounds);
    body_->draw(t.children[0], r, theme, inherited, box.children[1], cursor, viewport);
    title_->draw(t.children[1], r, theme, inherited, box.children[0], cursor, viewport, show);
  }

  EventStatus on_event(StateTree& t, const Event& e, const LayoutBox& box, const Cursor& cursor, Renderer& r,
                       Clipboard& cb, WidgetShell<Msg>& shell, const Rectangle& viewport, bool is_picked) {
    EventStatus status = EventStatus::Ignored;
    if (!title_) {
      if (!is_picked) status = body_->on_event(t.children[0], e, box, cursor, r, cb, shell, viewport);
      return status;
    }
    title_->for_active(t.children[1], box.children[0], [&](Element<Msg>& el, StateTree& n, const LayoutBox& b) {
      status = merge(status, el->on_event(n, e, b, cursor, r, cb, shell, viewport));
    });
    if (!is_picked) status = merge(status, body_->on_event(t.children[0], e, box.children[1], cursor, r, cb, shell, viewport));
    return status;
  }

  Interaction mouse_interaction(const StateTree& t, const LayoutBox& box, const Cursor& cursor,
                                const Rectangle& viewport, const Renderer& r, bool drag_enabled) const {
    if (!title_) return body_->mouse_interaction(t.children[0], box, cursor, viewport, r);
    if (drag_enabled && cursor.available && title_->in_pick_area(box.children[0], cursor.position))
      return Interaction::Grab;
    Interaction bar = Interaction::None;
    auto& self = const_cast<TitleBar<Msg>&>(*title_);
    self.for_active(const_cast<StateTree&>(t.children[1]), box.children[0],
                    [&](Element<Msg>& el, StateTree& n, const LayoutBox& b) {
                      bar = combine(bar, el->mouse_interaction(n, b, cursor, viewport, r));
                    });
    return combine(body_->mouse_interaction(t.children[0], box.children[1], cursor, viewport, r), bar);
  }

  void operate(StateTree& t, const LayoutBox& box, Renderer& r, Operation& op) {
    if (!title_) {
      body_->operate(t.children[0], box, r, op);
      return;
    }
    title_->for_active(t.children[1], box.children[0],
                       [&](Element<Msg>& el, StateTree& n, const LayoutBox& b) { el->operate(n, b, r, op); });
    body_->operate(t.children[0], box.children[1], r, op);
  }

  std::optional<OverlayElement<Msg>> overlay(StateTree& t, const LayoutBox& box, Renderer& r, Vector tr) {
    if (!title_) return body_->overlay(t.children[0], box, r, tr);
    if (auto o = title_->overlay(t.children[1], box.children[0], r, tr)) return o;
    return body_->overlay(t.children[0], box.children[1], r, tr);
  }

  bool can_be_dragged_at(const LayoutBox& box, Point p) const {
    return title_ && title_->in_pick_area(box.children[0], p);
  }

 private:
  Element<Msg> body_;
  std::optional<TitleBar<Msg>> title_;
  ContainerClass class_;
};

}  // namespace kova::ui
