#include "toolkit/controls/tooltip.h"

namespace kova::ui {

Rectangle tooltip_box(const TooltipPlacement& p, Size hint, Size window) {
  const float px = p.content.x, py = p.content.y, cw = p.content.width, ch = p.content.height;
  const float tw = hint.width, th = hint.height;
  const float xc = px + (cw - tw) / 2, yc = py + (ch - th) / 2;
  Point o;
  switch (p.position) {
    case TooltipPosition::Top: o = {xc, py - th - p.gap - p.padding}; break;
    case TooltipPosition::Bottom: o = {xc, py + ch + p.gap + p.padding}; break;
    case TooltipPosition::Left: o = {px - tw - p.gap - p.padding, yc}; break;
    case TooltipPosition::Right: o = {px + cw + p.gap + p.padding, yc}; break;
    case TooltipPosition::FollowCursor: o = {p.cursor.x + p.translation.x, p.cursor.y - th + p.translation.y}; break;
  }
  Rectangle box{o.x - p.padding, o.y - p.padding, tw + 2 * p.padding, th + 2 * p.padding};
  if (p.snap) {
    if (box.x < 0)
      box.x = 0;
    else if (box.right() > window.width)
      box.x = window.width - box.width;
    if (box.y < 0)
      box.y = 0;
    else if (box.bottom() > window.height)
      box.y = window.height - box.height;
  }
  return box;
}

}  // namespace kova::ui
