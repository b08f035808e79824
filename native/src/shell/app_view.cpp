#include "native/src/shell/banners.h"
#include "native/src/shell/desk_overlays.h"
#include "native/src/shell/shell_view.h"
#include "native/src/shell/stable_strip.h"
#include "toolkit/widget/row.h"
#include "toolkit/widget/space.h"

namespace kova {

void record_desk_frame(FrameRing& ring, std::chrono::steady_clock::time_point now) {
  ring.push_back(now);
  while (!ring.empty() && now - ring.front() > std::chrono::seconds(1)) ring.pop_front();
}

ShellElement app_view(const ShellState& s, ShellWindowId window) {
  using Msg = ShellMsg;
  auto it = s.windows.find(window);
  if (it == s.windows.end()) return ui::Space<Msg>(ui::Length::fill(), ui::Length::shrink());
  if (!s.signed_in) return signin_screen(s, {it->second.width, it->second.height});
  if (!s.notice_accepted) return notice_screen(s);
  if (s.frame_ring) record_desk_frame(*s.frame_ring, std::chrono::steady_clock::now());
  ui::Column<Msg> desk;
  desk.width(ui::Length::fill()).height(ui::Length::fill()).push(top_bar(s, window));
  if (std::optional<ShellElement> strip = stable_chain_strip(s, it->second)) desk.push(std::move(*strip));
  desk.push(desk_body(s, window, it->second)).push(status_bar(s, window));
  // The banners lie over the desk and any overlay.
  return banner_layer(s, window, stack_window_layers<Msg>(std::move(desk), window_overlay(s, window)));
}

}  // namespace kova
