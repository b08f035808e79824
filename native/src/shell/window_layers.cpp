#include "native/src/shell/window_layers.h"

namespace kova {

WindowOverlay choose_window_overlay(const WindowOverlayFlags& f) {
  if (f.palette_open) return WindowOverlay::palette;
  if (f.menu_open) return WindowOverlay::menu;
  if (f.appearance_open) return WindowOverlay::appearance;
  if (f.replay_picker_open) return WindowOverlay::replay_picker;
  if (f.chooser_open && f.chooser_pane_in_window) return WindowOverlay::chooser;
  return WindowOverlay::none;
}

}  // namespace kova
