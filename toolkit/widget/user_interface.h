#pragma once
// One window's widget tree held by the core: the current element tree, its
// retained state, its layout and its overlay. The window loop and the tests
// drive it the same way: rebuild, update with events, draw.

#include "toolkit/widget/widget.h"

namespace kova::ui {

// What a batch of events left behind.
struct UpdateOutcome {
  std::vector<EventStatus> statuses;  // one per event
  bool layout_invalid = false;
  bool widgets_invalid = false;
  std::optional<RedrawRequest> redraw;
};

template <class Msg>
class UserInterface {
 public:
  explicit UserInterface(Size bounds = {}) : bounds_(bounds) {}

  // Takes a new view: the retained state is matched against it, then it is laid out.
  void rebuild(Element<Msg> root, Renderer& renderer) {
    root_ = std::move(root);
    if (!has_tree_) {
      tree_ = StateTree::build(root_);
      has_tree_ = true;
    } else {
      tree_.diff(root_);
    }
    relayout(renderer);
  }

  // Drops the element tree (the retained state stays) before the application's handler runs.
  void drop_view() {
    overlay_.reset();
    root_ = Element<Msg>();
  }
  bool has_view() const { return bool(root_); }

  void resize(Size bounds, Renderer& renderer) {
    bounds_ = bounds;
    if (root_) relayout(renderer);
  }

  void relayout(Renderer& renderer) {
    layout_ = root_->layout(tree_, renderer, Limits{{0, 0}, bounds_});
    make_absolute(layout_);
    refresh_overlay(renderer);
  }

  // Routes events overlay first; published messages are appended to `messages`.
  UpdateOutcome update(std::span<const Event> events, Cursor cursor, Renderer& renderer,
                       Clipboard& clipboard, std::vector<Msg>& messages) {
    UpdateOutcome out;
    if (!root_) return out;
    for (const Event& e : events) {
      WidgetShell<Msg> shell;
      if (auto* moved = std::get_if<event::CursorMoved>(&e)) cursor = Cursor::at(moved->position);
      if (std::holds_alternative<event::CursorLeft>(e)) cursor = Cursor::unavailable();
      EventStatus status = EventStatus::Ignored;
      Cursor base_cursor = cursor;
      if (overlay_) {
        status = (*overlay_)->on_event(e, overlay_layout_, cursor, renderer, clipboard, shell);
        if (cursor.available && (*overlay_)->is_over(overlay_layout_, renderer, cursor.position))
          base_cursor = Cursor::unavailable();
      }
      if (status != EventStatus::Captured)
        status = root_->on_event(tree_, e, layout_, base_cursor, renderer, clipboard, shell,
                                 Rectangle::from_size(bounds_));
      out.statuses.push_back(status);
      for (auto& m : shell.messages()) messages.push_back(std::move(m));
      out.redraw = earliest(out.redraw, shell.redraw_request());
      out.widgets_invalid |= shell.are_widgets_invalid();
      if (shell.is_layout_invalid()) {
        out.layout_invalid = true;
        relayout(renderer);
      }
    }
    return out;
  }

  // Records the tree, then each level of overlay in a layer of its own; answers
  // the pointer shape wanted.
  Interaction draw(Renderer& renderer, const Theme& theme, const InheritedStyle& style,
                   Cursor cursor) {
    if (!root_) return Interaction::None;
    refresh_overlay(renderer);
    struct Level {
      Overlay<Msg>* overlay;
      LayoutBox layout;
      std::optional<OverlayElement<Msg>> owned;
    };
    std::vector<Level> levels;
    if (overlay_) {
      levels.push_back({&overlay_->get(), overlay_layout_, std::nullopt});
      for (;;) {
        auto nested = levels.back().overlay->overlay(levels.back().layout, renderer);
        if (!nested) break;
        Level l{nullptr, {}, std::move(nested)};
        l.overlay = &l.owned->get();
        l.layout = l.overlay->layout(renderer, bounds_);
        levels.push_back(std::move(l));
      }
    }
    auto over_from = [&](size_t k) {
      for (size_t j = k; j < levels.size(); ++j)
        if (cursor.available &&
            levels[j].overlay->is_over(levels[j].layout, renderer, cursor.position))
          return true;
      return false;
    };
    const Rectangle viewport = Rectangle::from_size(bounds_);
    const Cursor base_cursor = over_from(0) ? Cursor::unavailable() : cursor;
    root_->draw(tree_, renderer, theme, style, layout_, base_cursor, viewport);
    Interaction interaction = Interaction::None;
    for (size_t k = 0; k < levels.size(); ++k) {
      const Cursor c = over_from(k + 1) ? Cursor::unavailable() : cursor;
      renderer.with_layer(levels[k].layout.bounds, [&](Renderer& r) {
        levels[k].overlay->draw(r, theme, style, levels[k].layout, c);
      });
      interaction = combine(interaction, levels[k].overlay->mouse_interaction(levels[k].layout, c,
                                                                              viewport, renderer));
    }
    if (interaction == Interaction::None)
      interaction = root_->mouse_interaction(tree_, layout_, base_cursor, viewport, renderer);
    return interaction;
  }

  void operate(Renderer& renderer, Operation& operation) {
    if (!root_) return;
    root_->operate(tree_, layout_, renderer, operation);
    if (overlay_) (*overlay_)->operate(overlay_layout_, renderer, operation);
  }

  StateTree& state() { return tree_; }
  const LayoutBox& layout() const { return layout_; }
  Size bounds() const { return bounds_; }
  bool has_overlay() const { return overlay_.has_value(); }
  const LayoutBox& overlay_layout() const { return overlay_layout_; }

 private:
  void refresh_overlay(Renderer& renderer) {
    overlay_ = root_->overlay(tree_, layout_, renderer, Vector{0, 0});
    if (overlay_) overlay_layout_ = (*overlay_)->layout(renderer, bounds_);
  }

  Element<Msg> root_;
  StateTree tree_;
  bool has_tree_ = false;
  LayoutBox layout_;
  Size bounds_;
  std::optional<OverlayElement<Msg>> overlay_;
  LayoutBox overlay_layout_;
};

}  // namespace kova::ui
