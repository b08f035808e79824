#pragma once
// Small widgets for tests: a box of chosen lengths and intrinsic size that
// records what reaches it, and an optional counter state.

#include <string>

#include "toolkit/theme/theme.h"
#include "toolkit/widget/widget.h"

namespace kova::ui::testing {

// Shorthand for the many fixed lengths of the layout tests.
inline Length fixed(float v) { return Length::fixed(v); }

struct ProbeLog {
  int events = 0;
  int draws = 0;
  std::vector<Cursor> cursors;        // as seen while drawing
  std::vector<Cursor> event_cursors;  // as seen with each event
  std::vector<Limits> limits;         // as received by layout
};

struct Counter {
  int value = 0;
};

// A leaf that takes `intrinsic` within its limits; captures events when asked
// and answers `interaction` while the cursor is over it.
template <class Msg>
class Probe final : public Widget<Msg> {
 public:
  Probe(Length w, Length h, Size intrinsic = {}) : w_(w), h_(h), intrinsic_(intrinsic) {}
  Probe&& log(ProbeLog* l) && {
    log_ = l;
    return std::move(*this);
  }
  Probe&& capture(bool c) && {
    capture_ = c;
    return std::move(*this);
  }
  Probe&& publish(Msg m) && {
    message_ = std::move(m);
    return std::move(*this);
  }
  Probe&& interaction(Interaction i) && {
    interaction_ = i;
    return std::move(*this);
  }
  Probe&& stateful() && {
    stateful_ = true;
    return std::move(*this);
  }
  Probe&& id(std::string name) && {
    id_ = WidgetId{std::move(name)};
    return std::move(*this);
  }
  Probe&& fill(Color c) && {
    fill_ = c;
    return std::move(*this);
  }

  Lengths size() const override { return {w_, h_}; }
  LayoutBox layout(StateTree&, Renderer&, const Limits& limits) override {
    if (log_) log_->limits.push_back(limits);
    return LayoutBox(limits.resolve(w_, h_, intrinsic_));
  }
  void draw(const StateTree&, Renderer& r, const Theme&, const InheritedStyle&,
            const LayoutBox& layout, const Cursor& cursor, const Rectangle&) const override {
    if (log_) log_->draws++, log_->cursors.push_back(cursor);
    if (fill_) r.fill_quad(Quad{layout.bounds, {}, {}}, *fill_);
  }
  StateTag tag() const override { return stateful_ ? tag_of<Counter>() : stateless_tag(); }
  StatePtr state() const override { return stateful_ ? make_state(Counter{}) : nullptr; }
  void operate(StateTree& tree, const LayoutBox& layout, Renderer&, Operation& op) override {
    op.custom(tree.state.get(), id_ ? &*id_ : nullptr, layout.bounds);
  }
  EventStatus on_event(StateTree& tree, const Event& e, const LayoutBox& layout,
                       const Cursor& cursor, Renderer&, Clipboard&, WidgetShell<Msg>& shell,
                       const Rectangle&) override {
    if (log_) log_->events++, log_->event_cursors.push_back(cursor);
    if (is_left_press(e) && cursor.is_over(layout.bounds)) {
      if (stateful_) tree.state_as<Counter>().value++;
      if (message_) shell.publish(*message_);
      if (capture_) return EventStatus::Captured;
    }
    return EventStatus::Ignored;
  }
  Interaction mouse_interaction(const StateTree&, const LayoutBox& layout, const Cursor& cursor,
                                const Rectangle&, const Renderer&) const override {
    return cursor.is_over(layout.bounds) ? interaction_ : Interaction::None;
  }

 private:
  Length w_, h_;
  Size intrinsic_;
  ProbeLog* log_ = nullptr;
  bool capture_ = false;
  bool stateful_ = false;
  std::optional<Msg> message_;
  std::optional<WidgetId> id_;
  std::optional<Color> fill_;
  Interaction interaction_ = Interaction::None;
};

}  // namespace kova::ui::testing
