#pragma once
// KeyArea: publishes a message for each named key it is given (the arrow
// keys of a list behind a search field, say) when the content leaves the key
// press unhandled. Adds nothing to layout or drawing.
#include <functional>
#include <utility>
#include <vector>

#include "toolkit/controls/content_wrapper.h"
#include "toolkit/widget/event.h"

namespace kova::ui {

template <class Msg>
class KeyArea final : public ContentWrapper<Msg> {
 public:
  explicit KeyArea(Element<Msg> content) : ContentWrapper<Msg>(std::move(content)) {}

  // The message a press of `key` publishes (held keys repeat it).
  KeyArea& on_key(NamedKey key, Msg message) & {
    keys_.emplace_back(key, std::move(message));
    return *this;
  }
  KeyArea&& on_key(NamedKey key, Msg message) && {
    keys_.emplace_back(key, std::move(message));
    return std::move(*this);
  }

  EventStatus on_event(StateTree& tree, const Event& event, const LayoutBox& layout, const Cursor& cursor,
                       Renderer& renderer, Clipboard& clipboard, WidgetShell<Msg>& shell,
                       const Rectangle& viewport) override {
    if (ContentWrapper<Msg>::on_event(tree, event, layout, cursor, renderer, clipboard, shell, viewport) ==
        EventStatus::Captured)
      return EventStatus::Captured;
    const auto* k = std::get_if<event::KeyPressed>(&event);
    if (!k) return EventStatus::Ignored;
    for (const auto& [key, message] : keys_)
      if (k->key.named == key) {
        shell.publish(message);
        return EventStatus::Captured;
      }
    return EventStatus::Ignored;
  }

 private:
  std::vector<std::pair<NamedKey, Msg>> keys_;
};

}  // namespace kova::ui
