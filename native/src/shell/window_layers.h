#pragma once
// Which overlay a desk window shows and how its layers stack: the desk column
// below, at most one overlay over it, and the banners over everything.
#include <cstdint>
#include <optional>
#include <utility>

#include "toolkit/widget/stack.h"
#include "toolkit/widget/widget.h"

namespace kova {

enum class WindowOverlay : uint8_t { none, palette, menu, appearance, replay_picker, chooser };

// What is open for one window.
struct WindowOverlayFlags {
  bool palette_open = false;
  bool menu_open = false;
  bool appearance_open = false;
  bool replay_picker_open = false;
  bool chooser_open = false;
  bool chooser_pane_in_window = false;  // the chooser's pane is still one of this window's
};

// The first that applies: palette, menu, appearance panel, replay picker, the
// underlying chooser (only while its pane is in this window), else none.
WindowOverlay choose_window_overlay(const WindowOverlayFlags& flags);

// The window's content: the desk column alone, or a two-layer stack sized like
// the desk column with the overlay above it.
template <class Msg>
ui::Element<Msg> stack_window_layers(ui::Element<Msg> desk,
                                     std::optional<ui::Element<Msg>> overlay) {
  if (!overlay) return desk;
  const auto size = desk->size();
  ui::Stack<Msg> stack;
  stack.push(std::move(desk));
  stack.push(std::move(*overlay));
  stack.width(size.width).height(size.height);
  return stack;
}

// The banners over the content; the content unchanged without banners.
template <class Msg>
ui::Element<Msg> with_banner_layer(ui::Element<Msg> content,
                                   std::optional<ui::Element<Msg>> banners) {
  return stack_window_layers(std::move(content), std::move(banners));
}

}  // namespace kova
