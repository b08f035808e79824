#pragma once
// Between the application state and the shell screens: the `ShellState` the
// views read, built from `App` for each frame, and the application messages
// each shell message stands for. Main thread.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "native/src/app/app.h"
#include "native/src/planner/replay_picker.h"
#include "native/src/shell/shell_msg.h"
#include "native/src/shell/shell_state.h"

namespace kova {
class PlaygroundStore;
class LookStore;
struct AgentReadEnv;
class AlertStore;
class MarketStore;
namespace tape {
struct TapeStore;
}
namespace replay {
class ReplayShared;
}

// What only the screens keep: the open group list of each window and the
// typed query of each pane's tool picker. Changes nothing in `App`.
struct ShellViewState {
  std::optional<std::pair<ShellWindowId, std::string>> group_list;
  std::map<std::pair<ShellWindowId, ShellPaneId>, std::string> picker_queries;
  FrameRing frames;
  // The tape the chooser's most-active lists read; none until it is set up.
  std::function<std::shared_ptr<const tape::TapeStore>()> tape;
  // The member's built tools, whose titles the pane chrome shows; none: no titles.
  std::shared_ptr<PlaygroundStore> playground;
  // The agents' reads (the data revision and the agents' answer copies the
  // chips' answer times read); none: revision 0, no copies.
  std::shared_ptr<const AgentReadEnv> agent_reads;
  // The appearance record (theme and panel); none: the default look, no panel.
  std::shared_ptr<LookStore> look;
  // The alert rules, whose names and authors the banners show; none: the
  // banners show their rule ids.
  std::shared_ptr<AlertStore> alerts;
  // The market strip and records the desk chrome shows; none: no strip.
  std::shared_ptr<MarketStore> market;
  // The live side's published replay (the picker's card, the banners' replay
  // day, the chrome's replay clock); none: no replay.
  std::shared_ptr<const replay::ReplayShared> replay;
  // The redraw deadline the panes' canvases raise; none: they raise none.
  std::shared_ptr<ui::AnimationDeadline> animation;
  // The chart panes' sources the pane views and chips read; none: a quiet device.
  std::shared_ptr<const ChartSources> chart_sources;
  // The device levels engine the pane views, chips and chrome read; none:
  // no device levels.
  std::shared_ptr<DeviceLevels> device_levels;
  // The window the replay picker was last opened in from the screens.
  std::optional<ShellWindowId> replay_window;
  // The pane whose symbol editor is open (a right press on its underlying
  // button opens it; Enter, the chooser or Escape closes it).
  std::optional<std::pair<ShellWindowId, ShellPaneId>> symbol_editor;
  // What only the live side knows of the desk chrome (`Services::chrome_live`);
  // unset: nothing.
  std::function<void(ChromeFacts&)> chrome_live;
  // What a caller adds to the desk chrome's facts after the bridge and the
  // live side have filled them, before the strip's price marks are taken
  // (tests; unset: nothing).
  std::function<void(const App&, ChromeFacts&)> chrome;
  // When a live update last reached a pane: the application's count of
  // applied frame batches and the monotonic instant it was seen to change.
  uint64_t frames_applied_seen = 0;
  std::optional<int64_t> pane_update_mono;
  // The live-follow list of the current pass over the windows and how many
  // window states have been handed out with it: every window's status bar
  // shares one list, built again when a pass ends or a message arrives.
  std::shared_ptr<const std::vector<std::string>> live_follow;
  std::size_t live_follow_uses = 0;
  // The last price of each strip symbol and its last change mark.
  std::map<std::string, std::pair<double, PriceMark>, std::less<>> strip_prices;
};


// The screens' view of `app`. Borrows `app` (panes' UI state, the response
// cache) and `view` (frame ring): both must outlive the result.
// The replay picker's card is shown in the window it was opened in, else in
// the first desk window.
// The member's built tools for the tool picker's "My tools": each title in
// the language, the English one where the Arabic is empty.
std::vector<MemberToolItem> list_my_tools(PlaygroundStore& store, bool arabic);
ShellState shell_state_of(const App& app, ShellViewState& view);
// The same view written over the last frame's `s` (a window's own state):
// its window and pane records are kept and updated, not built again.
void refresh_shell_state(const App& app, ShellViewState& view, ShellState& s);

// The application messages a shell message stands for, in order; messages
// that only change what the screens keep are applied to `view` instead.
std::vector<Message> messages_of(ShellMsg message, ShellViewState& view);

// The shell message a press on the replay picker's card stands for: its verb
// and argument (numbers written so they read back exactly), or the empty verb
// for a press the card keeps.
shell_msg::Replay shell_replay_msg(const std::optional<ReplayMsg>& message);

}  // namespace kova
