#pragma once
// The widget contract: `Widget<Msg>` with its twelve operations, the owning
// `Element<Msg>`, the retained `StateTree`, the shell that collects messages,
// the clipboard, operations and floating overlays.

#include <cassert>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "toolkit/graphics/renderer.h"
#include "toolkit/widget/event.h"
#include "toolkit/widget/layout.h"

// A builder setter usable on a temporary (moves) and on a named widget.
#define KOVA_UI_SETTER(Self, name, Type, assign) \
  Self& name(Type v)& {                          \
    assign;                                      \
    return *this;                                \
  }                                              \
  Self&& name(Type v)&& {                        \
    assign;                                      \
    return std::move(*this);                     \
  }

namespace kova::ui {

struct Theme;  // toolkit/theme/theme.h

// The identity of a retained state type. Equal exactly when naming the same type.
struct StateTag {
  const void* id = nullptr;
  friend bool operator==(const StateTag&, const StateTag&) = default;
};
inline StateTag stateless_tag() { return {}; }
template <class T>
StateTag tag_of() {
  static const char marker = 0;
  return {&marker};
}

struct StateBase {
  virtual ~StateBase() = default;
};
template <class T>
struct StateHolder final : StateBase {
  explicit StateHolder(T v) : value(std::move(v)) {}
  T value;
};
using StatePtr = std::unique_ptr<StateBase>;
template <class T>
StatePtr make_state(T value) {
  return std::make_unique<StateHolder<T>>(std::move(value));
}

template <class Msg>
class Element;

// One node per element, same shape as the element tree.
struct StateTree {
  StateTag tag;
  StatePtr state;
  std::vector<StateTree> children;

  template <class T>
  T& state_as() {
    assert(tag == tag_of<T>() && state);
    return static_cast<StateHolder<T>*>(state.get())->value;
  }
  template <class T>
  const T& state_as() const {
    assert(tag == tag_of<T>() && state);
    return static_cast<const StateHolder<T>*>(state.get())->value;
  }

  // A new node for an element: its tag, state and children.
  template <class Msg>
  static StateTree build(const Element<Msg>& element);
  // Keeps this node when the tag matches (and lets the element diff it), else rebuilds it.
  template <class Msg>
  void diff(const Element<Msg>& element);
  // The child-node rule: surplus nodes dropped from the end, matching nodes kept
  // and diffed, others replaced, missing ones appended.
  template <class Msg>
  void diff_children(std::span<const Element<Msg>> elements);
};

// Text colour handed down while drawing.
struct InheritedStyle {
  Color text_color = kWhite;
};

// Plain-text clipboard; widgets that do not use it pass it on.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual std::optional<std::string> read() = 0;
  virtual void write(std::string text) = 0;
};

// A clipboard that keeps its text in memory (tests, windows without one).
class MemoryClipboard final : public Clipboard {
 public:
  std::optional<std::string> read() override { return text_; }
  void write(std::string text) override { text_ = std::move(text); }

 private:
  std::optional<std::string> text_;
};

struct WidgetId {
  std::string name;
  friend bool operator==(const WidgetId&, const WidgetId&) = default;
};

// A redraw wish: next frame, or at a time. Several keep the earliest.
struct RedrawRequest {
  bool next_frame = true;
  Instant at{};
  Instant when() const { return next_frame ? Instant::min() : at; }
};
inline std::optional<RedrawRequest> earliest(const std::optional<RedrawRequest>& a,
                                             const std::optional<RedrawRequest>& b) {
  if (!a) return b;
  if (!b) return a;
  return a->when() <= b->when() ? a : b;
}

// What `on_event` writes to: published messages and invalidation flags.
template <class Msg>
class WidgetShell {
 public:
  void publish(Msg m) { messages_.push_back(std::move(m)); }
  void invalidate_layout() { layout_invalid_ = true; }
  void invalidate_widgets() { widgets_invalid_ = true; }
  void request_redraw() { redraw_ = earliest(redraw_, RedrawRequest{true, {}}); }
  void request_redraw_at(Instant at) { redraw_ = earliest(redraw_, RedrawRequest{false, at}); }
  void merge_redraw(const std::optional<RedrawRequest>& r) { redraw_ = earliest(redraw_, r); }

  std::vector<Msg>& messages() { return messages_; }
  bool is_layout_invalid() const { return layout_invalid_; }
  bool are_widgets_invalid() const { return widgets_invalid_; }
  const std::optional<RedrawRequest>& redraw_request() const { return redraw_; }

 private:
  std::vector<Msg> messages_;
  bool layout_invalid_ = false;
  bool widgets_invalid_ = false;
  std::optional<RedrawRequest> redraw_;
};

// A visitor run over the widget tree: focus, scrolling, finding a widget by id.
class Operation {
 public:
  virtual ~Operation() = default;
  // A widget with children calls this with its id (or none) and bounds, and
  // lets its children operate inside `children`.
  virtual void container(const WidgetId* id, const Rectangle& bounds,
                         const std::function<void(Operation&)>& children) {
    (void)id, (void)bounds;
    children(*this);
  }
  virtual void focusable(void* state, const WidgetId* id, const Rectangle& bounds) {
    (void)state, (void)id, (void)bounds;
  }
  virtual void scrollable(void* state, const WidgetId* id, const Rectangle& bounds) {
    (void)state, (void)id, (void)bounds;
  }
  virtual void text_input(void* state, const WidgetId* id, const Rectangle& bounds) {
    (void)state, (void)id, (void)bounds;
  }
  // Any other widget that wants to be found by id.
  virtual void custom(void* state, const WidgetId* id, const Rectangle& bounds) {
    (void)state, (void)id, (void)bounds;
  }
};

// Finds the bounds of the widget with an id (tests drive widgets through it).
class FindBounds final : public Operation {
 public:
  explicit FindBounds(std::string id) : id_(std::move(id)) {}
  void container(const WidgetId* id, const Rectangle& bounds,
                 const std::function<void(Operation&)>& children) override {
    check(id, bounds);
    children(*this);
  }
  void focusable(void*, const WidgetId* id, const Rectangle& b) override { check(id, b); }
  void scrollable(void*, const WidgetId* id, const Rectangle& b) override { check(id, b); }
  void text_input(void*, const WidgetId* id, const Rectangle& b) override { check(id, b); }
  void custom(void*, const WidgetId* id, const Rectangle& b) override { check(id, b); }
  const std::optional<Rectangle>& found() const { return found_; }

 private:
  void check(const WidgetId* id, const Rectangle& b) {
    if (id && id->name == id_ && !found_) found_ = b;
  }
  std::string id_;
  std::optional<Rectangle> found_;
};

template <class Msg>
class OverlayElement;

template <class Msg>
class Widget {
 public:
  virtual ~Widget() = default;
  // 1
  virtual Lengths size() const = 0;
  // 2: what a parent should plan with.
  virtual Lengths size_hint() const { return size(); }
  // 3: a box placed at (0, 0); children relative to it.
  virtual LayoutBox layout(StateTree& tree, Renderer& renderer, const Limits& limits) = 0;
  // 4
  virtual void draw(const StateTree& tree, Renderer& renderer, const Theme& theme,
                    const InheritedStyle& style, const LayoutBox& layout, const Cursor& cursor,
                    const Rectangle& viewport) const = 0;
  // 5
  virtual StateTag tag() const { return stateless_tag(); }
  // 6
  virtual StatePtr state() const { return nullptr; }
  // 7
  virtual std::vector<StateTree> children() const { return {}; }
  // 8
  virtual void diff(StateTree& tree) const { (void)tree; }
  // 9
  virtual void operate(StateTree& tree, const LayoutBox& layout, Renderer& renderer,
                       Operation& operation) {
    (void)tree, (void)layout, (void)renderer, (void)operation;
  }
  // 10
  virtual EventStatus on_event(StateTree& tree, const Event& event, const LayoutBox& layout,
                               const Cursor& cursor, Renderer& renderer, Clipboard& clipboard,
                               WidgetShell<Msg>& shell, const Rectangle& viewport) {
    (void)tree, (void)event, (void)layout, (void)cursor, (void)renderer, (void)clipboard,
        (void)shell, (void)viewport;
    return EventStatus::Ignored;
  }
  // 11
  virtual Interaction mouse_interaction(const StateTree& tree, const LayoutBox& layout,
                                        const Cursor& cursor, const Rectangle& viewport,
                                        const Renderer& renderer) const {
    (void)tree, (void)layout, (void)cursor, (void)viewport, (void)renderer;
    return Interaction::None;
  }
  // 12
  virtual std::optional<OverlayElement<Msg>> overlay(StateTree& tree, const LayoutBox& layout,
                                                     Renderer& renderer, Vector translation);
};

// Owns one widget; the parent owns its children.
template <class Msg>
class Element {
 public:
  Element() = default;
  explicit Element(std::unique_ptr<Widget<Msg>> w) : widget_(std::move(w)) {}
  template <class W>
  requires std::is_base_of_v<Widget<Msg>, std::decay_t<W>> Element(W&& w)
      : widget_(std::make_unique<std::decay_t<W>>(std::forward<W>(w))) {
  }  // NOLINT: implicit boxing

  Widget<Msg>& widget() { return *widget_; }
  const Widget<Msg>& widget() const { return *widget_; }
  Widget<Msg>* operator->() { return widget_.get(); }
  const Widget<Msg>* operator->() const { return widget_.get(); }
  explicit operator bool() const { return bool(widget_); }

 private:
  std::unique_ptr<Widget<Msg>> widget_;
};

// Floating content above the tree, laid out against the whole window.
template <class Msg>
class Overlay {
 public:
  virtual ~Overlay() = default;
  // 1: absolute box.
  virtual LayoutBox layout(Renderer& renderer, Size window) = 0;
  // 2
  virtual void draw(Renderer& renderer, const Theme& theme, const InheritedStyle& style,
                    const LayoutBox& layout, const Cursor& cursor) const = 0;
  // 3
  virtual void operate(const LayoutBox& layout, Renderer& renderer, Operation& operation) {
    (void)layout, (void)renderer, (void)operation;
  }
  // 4
  virtual EventStatus on_event(const Event& event, const LayoutBox& layout, const Cursor& cursor,
                               Renderer& renderer, Clipboard& clipboard, WidgetShell<Msg>& shell) {
    (void)event, (void)layout, (void)cursor, (void)renderer, (void)clipboard, (void)shell;
    return EventStatus::Ignored;
  }
  // 5
  virtual Interaction mouse_interaction(const LayoutBox& layout, const Cursor& cursor,
                                        const Rectangle& viewport, const Renderer& renderer) const {
    (void)layout, (void)cursor, (void)viewport, (void)renderer;
    return Interaction::None;
  }
  // 6
  virtual bool is_over(const LayoutBox& layout, const Renderer& renderer, Point cursor) const {
    (void)renderer;
    return layout.bounds.contains(cursor);
  }
  // 7
  virtual std::optional<OverlayElement<Msg>> overlay(const LayoutBox& layout, Renderer& renderer);
};

template <class Msg>
class OverlayElement {
 public:
  template <class O>
  requires std::is_base_of_v<Overlay<Msg>, std::decay_t<O>> OverlayElement(O&& o)
      : overlay_(std::make_unique<std::decay_t<O>>(std::forward<O>(o))) {}  // NOLINT
  explicit OverlayElement(std::unique_ptr<Overlay<Msg>> o) : overlay_(std::move(o)) {}

  Overlay<Msg>& get() { return *overlay_; }
  const Overlay<Msg>& get() const { return *overlay_; }
  Overlay<Msg>* operator->() { return overlay_.get(); }
  const Overlay<Msg>* operator->() const { return overlay_.get(); }

 private:
  std::unique_ptr<Overlay<Msg>> overlay_;
};

template <class Msg>
std::optional<OverlayElement<Msg>> Widget<Msg>::overlay(StateTree& tree, const LayoutBox& layout,
                                                        Renderer& renderer, Vector translation) {
  (void)tree, (void)layout, (void)renderer, (void)translation;
  return std::nullopt;
}

template <class Msg>
std::optional<OverlayElement<Msg>> Overlay<Msg>::overlay(const LayoutBox& layout,
                                                         Renderer& renderer) {
  (void)layout, (void)renderer;
  return std::nullopt;
}

template <class Msg>
StateTree StateTree::build(const Element<Msg>& element) {
  StateTree t;
  t.tag = element->tag();
  t.state = element->state();
  t.children = element->children();
  return t;
}

template <class Msg>
void StateTree::diff(const Element<Msg>& element) {
  if (tag == element->tag())
    element->diff(*this);
  else
    *this = build(element);
}

template <class Msg>
void StateTree::diff_children(std::span<const Element<Msg>> elements) {
  if (children.size() > elements.size()) children.resize(elements.size());
  for (size_t i = 0; i < children.size(); ++i) children[i].diff(elements[i]);
  for (size_t i = children.size(); i < elements.size(); ++i) children.push_back(build(elements[i]));
}

// One new node per element, in order.
template <class Msg>
std::vector<StateTree> build_children(std::span<const Element<Msg>> elements) {
  std::vector<StateTree> out;
  out.reserve(elements.size());
  for (const auto& e : elements) out.push_back(StateTree::build(e));
  return out;
}

}  // namespace kova::ui
