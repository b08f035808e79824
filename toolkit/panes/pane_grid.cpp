#include "toolkit/panes/pane_grid.h"

#include "toolkit/controls/palette.h"

namespace kova::ui {

PaneGridStyle default_pane_grid_style(const Theme& theme) {
  const auto p = extended_palette(theme);
  PaneGridStyle s;
  s.hovered_region.background = scale_alpha(p.primary.base.color, 0.5f);
  s.hovered_region.border = Border{p.primary.strong.color, 2, Radius(0)};
  s.picked_split = SplitLine{p.primary.strong.color, 2};
  s.hovered_split = SplitLine{p.primary.base.color, 2};
  return s;
}

}  // namespace kova::ui
