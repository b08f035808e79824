#include <gtest/gtest.h>

#include "native/src/desk/desk_windows.h"
#include "native/src/main/shell_bridge.h"
#include "native/src/planner/replay_picker.h"
#include "native/src/shell/desk_overlays.h"
#include "native/src/shell/shell_test_support.h"
#include "native/src/update/app_update.h"

namespace kova {
namespace {

void send_replay_shell(App& app, ShellViewState& view, std::vector<ShellMsg> msgs) {
  for (ShellMsg& m : msgs)
    for (Message out : messages_of(std::move(m), view)) app_update(app, std::move(out));
}

RecordedSession replay_bridge_day(std::string day) {
  RecordedSession s;
  const int64_t midnight = *ny_midnight_of_day(day);
  s.day = std::move(day);
  s.first_ms = midnight + 240 * 60'000;
  s.last_ms = midnight + 1200 * 60'000;
  s.rows = 1000;
  return s;
}

// Each card message survives the trip through the shell's verb and argument.
TEST(ShellBridgeReplay, CardMessagesReadBackExactly) {
  const ReplayMsg table[] = {
      {ReplayMsg::Close{}},           {ReplayMsg::SelectSession{3}}, {ReplayMsg::SetMinute{570.25}},
      {ReplayMsg::SetSpeed{0.1}},     {ReplayMsg::Start{}},          {ReplayMsg::Pause{true}},
      {ReplayMsg::Pause{false}},      {ReplayMsg::Step{-5}},         {ReplayMsg::TypeMinute{1e-7}},
      {ReplayMsg::TakeTypedMinute{}}, {ReplayMsg::Stop{}},           {ReplayMsg::Open{}}};
  for (const ReplayMsg& m : table) {
    const shell_msg::Replay shell = shell_replay_msg(m);
    const std::optional<ReplayMsg> back = replay_msg_from(msg::Replay{shell.verb, shell.argument});
    ASSERT_TRUE(back) << shell.verb << " " << shell.argument;
    ASSERT_EQ(back->kind.index(), m.kind.index()) << shell.verb;
    std::visit(
        [&](const auto& got) {
          using M = std::decay_t<decltype(got)>;
          const M& want = std::get<M>(m.kind);
          if constexpr (std::is_same_v<M, ReplayMsg::SelectSession>) EXPECT_EQ(got.index, want.index);
          if constexpr (std::is_same_v<M, ReplayMsg::SetMinute> || std::is_same_v<M, ReplayMsg::TypeMinute>)
            EXPECT_EQ(got.minute, want.minute);
          if constexpr (std::is_same_v<M, ReplayMsg::SetSpeed>) EXPECT_EQ(got.speed, want.speed);
          if constexpr (std::is_same_v<M, ReplayMsg::Pause>) EXPECT_EQ(got.paused, want.paused);
          if constexpr (std::is_same_v<M, ReplayMsg::Step>) EXPECT_EQ(got.minutes, want.minutes);
        },
        back->kind);
  }
  EXPECT_TRUE(shell_replay_msg(std::nullopt).verb.empty());
  ShellViewState view;
  EXPECT_TRUE(messages_of(shell_msg::Replay{}, view).empty()) << "a press the card keeps";
}

// Through the real handler: the card shows in the window it was opened in,
// over the chooser; its day and speed buttons change the picker, a press on
// the card changes nothing and one beside it closes the card.
TEST(ShellBridgeReplay, CardClicksReachThePicker) {
  using shell_testing::ViewDriver;
  ui::theme_for_look(ui::Look{});
  App app;
  app.access_token = "t";
  app.notice_accepted = true;
  WinSpec spec;
  spec.tree = pane_tree({"gamma-levels", "SPX", {}, 0});
  open_desk_window(app, spec);
  open_desk_window(app, spec);
  ASSERT_EQ(app.windows.size(), 2u);
  const WindowId first = app.windows.begin()->first;
  const WindowId second = std::next(app.windows.begin())->first;
  for (auto& [id, w] : app.windows) {
    w.w = 1400;
    w.h = 900;
  }
  ShellViewState view;
  EXPECT_FALSE(shell_state_of(app, view).replay_picker_window);

  send_replay_shell(app, view, {shell_msg::Replay{"open", "", second}});
  ASSERT_NE(app.replay_picker.state, ReplayPicker::State::closed);
  replay_update(app, app.replay_picker,
                ReplayMsg{ReplayMsg::SessionsLoaded{std::vector<RecordedSession>{
                    replay_bridge_day("2026-03-09"), replay_bridge_day("2026-03-06")}}},
                {});
  send_replay_shell(app, view, {shell_msg::OpenChooser{second, app.windows.at(second).panes.begin()->first}});
  ASSERT_TRUE(app.chooser);

  ShellState s = shell_state_of(app, view);
  EXPECT_EQ(s.replay_picker_window, second);
  EXPECT_EQ(choose_window_overlay(window_overlay_flags(s, second)), WindowOverlay::replay_picker);
  EXPECT_FALSE(ViewDriver(app_view(s, first), {1400, 900}).text("Replay a recorded session"));
  {
    ViewDriver d(app_view(s, second), {1400, 900});
    ASSERT_TRUE(d.text("Replay a recorded session"));
    send_replay_shell(app, view, d.click_text("2026-03-06"));
  }
  EXPECT_EQ(app.replay_picker.index, 1u);
  {
    ViewDriver d(app_view(shell_state_of(app, view), second), {1400, 900});
    send_replay_shell(app, view, d.click_text("10x"));
  }
  EXPECT_EQ(app.replay_picker.speed, 10);
  {
    ViewDriver d(app_view(shell_state_of(app, view), second), {1400, 900});
    const std::vector<ShellMsg> kept = d.click_text("Replay a recorded session");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(messages_of(kept[0], view).empty());
    send_replay_shell(app, view, d.click({100, 100}));
  }
  EXPECT_EQ(app.replay_picker.state, ReplayPicker::State::closed);
  EXPECT_FALSE(shell_state_of(app, view).replay_picker_window);
}

}  // namespace
}  // namespace kova
