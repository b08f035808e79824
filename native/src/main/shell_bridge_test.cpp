#include "native/src/main/shell_bridge.h"

#include <gtest/gtest.h>

#include "native/src/desk/desk_windows.h"
#include "native/src/playground/playground_state.h"
#include "native/src/shell/shell_test_support.h"
#include "native/src/shell/shell_view.h"
#include "native/src/session/session_messages.h"
#include "native/src/update/app_update.h"

namespace kova {
namespace {

// The rail's Data links button adds a pane beside the focused one; a second
// press finds it there and changes nothing.
TEST(ShellBridge, DataLinksButtonAddsAPaneBesideTheFocusedOne) {
  App app;
  WinSpec spec;
  spec.tree = split_tree(true, 0.5f, pane_tree({"alerts", "", {}, 0}), pane_tree({"gamma-levels", "SPX", {}, 0}));
  open_desk_window(app, spec);
  const WindowId win = app.windows.begin()->first;
  app.focused_pane[win] = 2;
  ShellViewState view;
  for (int press = 0; press < 2; ++press) {
    for (Message m : messages_of(shell_msg::OpenTool{"data-links", win}, view)) app_update(app, std::move(m));
  }
  const DeskWindow& w = app.windows.at(win);
  ASSERT_EQ(w.panes.size(), 3u);
  EXPECT_EQ(w.panes.at(1).tool->id(), "alerts");
  EXPECT_EQ(w.panes.at(2).tool->id(), "gamma-levels") << "the focused pane keeps its tool";
  ASSERT_TRUE(w.panes.at(3).tool);
  EXPECT_EQ(w.panes.at(3).tool->id(), "data-links");
  EXPECT_EQ(app.focused_pane.at(win), 3u);
  const ui::PaneNode& right = *w.layout.root->second;
  ASSERT_EQ(right.kind, ui::PaneNode::Kind::Split) << "the focused pane's place is split";
  EXPECT_TRUE(right.first->is_pane(ui::PaneId{2}));
  EXPECT_TRUE(right.second->is_pane(ui::PaneId{3}));
}

// The screens lay out the window's own split tree, not a copy, and a resize
// names its split by the handle the tree gives it, which stays with that
// split while panes are split, moved and closed around it. A tree a view
// holds never changes under it.
TEST(ShellBridge, ScreensShareTheTreeAndResizeFindsItsSplit) {
  App app;
  WinSpec spec;
  spec.tree = split_tree(true, 0.58f, split_tree(false, 0.5f, pane_tree({"alerts", "", {}, 0}), pane_tree({"alerts", "", {}, 0})),
                         split_tree(false, 0.34f, pane_tree({"alerts", "", {}, 0}), pane_tree({"alerts", "", {}, 0})));
  open_desk_window(app, spec);
  const WindowId win = app.windows.begin()->first;
  const DeskWindow& w = app.windows.at(win);
  ShellViewState view;
  const ShellState before = shell_state_of(app, view);
  EXPECT_EQ(before.windows.at(win).layout, w.layout.root);

  const uint64_t lower = w.layout.root->second->id;
  for (Message m : messages_of(shell_msg::SplitPane{win, 1, 1}, view)) app_update(app, std::move(m));
  for (Message m : messages_of(shell_msg::ClosePane{win, 2}, view)) app_update(app, std::move(m));
  ASSERT_EQ(ui::pane_count(*w.layout.root), 4u);
  for (Message m : messages_of(shell_msg::SplitResized{win, lower, 0.7f}, view)) app_update(app, std::move(m));
  EXPECT_FLOAT_EQ(w.layout.root->second->ratio, 0.7f);
  EXPECT_FLOAT_EQ(w.layout.root->ratio, 0.58f);
  EXPECT_FLOAT_EQ(w.layout.root->first->ratio, 0.5f) << "pane 1's new split";
  for (Message m : messages_of(shell_msg::SplitResized{win, 99, 0.2f}, view)) app_update(app, std::move(m));
  EXPECT_EQ(shell_state_of(app, view).windows.at(win).layout, w.layout.root) << "an unknown split changes nothing";

  const ui::PaneNode& held = *before.windows.at(win).layout;
  EXPECT_FLOAT_EQ(held.second->ratio, 0.34f);
  EXPECT_EQ(ui::pane_count(held), 4u);
  EXPECT_TRUE(held.first->first->is_pane(ui::PaneId{1}));
}

// A pane is picked up by the free space of its title bar and dropped through
// the grid, the screens' message and the handler. Onto the right third of
// another pane it moves beside it; onto a pane's centre the two swap; a press
// on a bar's button or a release within 10 px of the press moves nothing;
// onto the window's edge it takes that side of the window.
TEST(ShellBridge, TitleBarDragMovesThePane) {
  App app;
  WinSpec spec;
  // Pane 1 on the left; 2 above 3 on the right.
  spec.w = 1000;
  spec.h = 680;
  spec.tree = split_tree(false, 0.5f, pane_tree({"alerts", "", {}, 0}),
                         split_tree(true, 0.5f, pane_tree({"gamma-levels", "SPX", {}, 0}), pane_tree({"alerts", "", {}, 0})));
  open_desk_window(app, spec);
  const WindowId win = app.windows.begin()->first;
  const DeskWindow& w = app.windows.at(win);
  ShellViewState view;
  int drops = 0;
  // Presses at `from`, moves to `to` and releases there, over a fresh frame;
  // x is a fraction of the named pane's width (below 0: px in from its right
  // side), y px down from its top.
  auto drag = [&](PaneId from, ui::Point at, PaneId onto, ui::Point to) {
    const ShellState s = shell_state_of(app, view);
    const ShellWindow& sw = s.windows.at(win);
    const ui::Size area = pane_area_size(s, win, sw);
    const ui::Theme& theme = ui::current_theme();
    const float pad = theme.rounded_chrome ? theme.spacing : 0;
    std::map<PaneId, ui::Rectangle> boxes;
    for (const PaneRegion& r : pane_regions(*sw.layout, {0, 0, area.width - 2 * pad, area.height - 2 * pad}, theme.spacing))
      boxes[r.pane] = {r.rect.x + kRailWidth + pad, r.rect.y + pad, r.rect.width, r.rect.height};
    auto point = [&](PaneId p, ui::Point f) {
      const ui::Rectangle& b = boxes.at(p);
      return ui::Point{f.x < 0 ? b.x + b.width + f.x : b.x + b.width * f.x, b.y + f.y};
    };
    const ui::Point a = point(from, at), b = point(onto, to);
    shell_testing::ViewDriver d(desk_body(s, win, sw), {sw.width, area.height});
    std::vector<ShellMsg> out;
    const std::pair<ui::Event, ui::Point> steps[] = {
        {ui::event::CursorMoved{a}, a},
        {ui::event::ButtonPressed{ui::MouseButton::Left}, a},
        {ui::event::CursorMoved{b}, b},
        {ui::event::ButtonReleased{ui::MouseButton::Left}, b},
    };
    for (const auto& [e, p] : steps) d.ui.update(std::span(&e, 1), ui::Cursor::at(p), d.r, d.clip, out);
    for (ShellMsg& m : out) {
      if (const auto* dragged = std::get_if<shell_msg::PaneDragged>(&m))
        drops += dragged->drag.kind == ShellDrag::Kind::dropped;
      for (Message am : messages_of(std::move(m), view)) app_update(app, std::move(am));
    }
  };
  auto pane_at = [](const ui::PaneNode& n, PaneId id) { return n.is_pane(ui::PaneId{id}); };

  // Pane 1's bar, halfway across, onto the lower right pane's right third.
  drag(1, {0.5f, 17}, 3, {0.9f, 120});
  EXPECT_EQ(drops, 1);
  const ui::PaneNode* root = w.layout.root.get();
  ASSERT_EQ(root->kind, ui::PaneNode::Kind::Split);
  EXPECT_EQ(root->axis, ui::SplitAxis::Horizontal);
  EXPECT_TRUE(pane_at(*root->first, 2));
  ASSERT_EQ(root->second->kind, ui::PaneNode::Kind::Split);
  EXPECT_EQ(root->second->axis, ui::SplitAxis::Vertical);
  EXPECT_TRUE(pane_at(*root->second->first, 3));
  EXPECT_TRUE(pane_at(*root->second->second, 1));
  EXPECT_EQ(w.panes.at(1).tool->id(), "alerts") << "the pane moves with its tool";

  // Pane 2 (now across the top) onto pane 1's centre: the two swap.
  drag(2, {0.5f, 17}, 1, {0.5f, 160});
  EXPECT_EQ(drops, 2);
  EXPECT_EQ(w.panes.at(1).tool->id(), "gamma-levels");
  EXPECT_EQ(w.panes.at(2).tool->id(), "alerts");

  // The bar's last button, then a 6 px nudge: no drop, the tree stays.
  const std::shared_ptr<const ui::PaneNode> held = w.layout.root;
  drag(3, {-20, 17}, 1, {0.5f, 160});
  EXPECT_EQ(w.layout.root, held);
  drag(3, {0.5f, 17}, 3, {0.5f, 23});
  EXPECT_EQ(drops, 2);
  EXPECT_EQ(w.layout.root, held);

  // Pane 2 (across the top) onto the window's left edge: it takes the whole
  // left side, the rest of the tree on its right.
  drag(2, {0.5f, 17}, 3, {0.01f, 150});
  EXPECT_EQ(drops, 3);
  root = w.layout.root.get();
  EXPECT_EQ(root->axis, ui::SplitAxis::Vertical);
  EXPECT_TRUE(pane_at(*root->first, 2));
  EXPECT_EQ(ui::pane_count(*root->second), 2u);
}

// A window's state brought up to date from its last frame reads the same as
// one built afresh, while panes and windows come and go, a picker query and
// a typed symbol appear and the palette opens and closes.
TEST(ShellBridge, StateKeptBetweenFramesReadsLikeAFreshOne) {
  App app;
  WinSpec spec;
  spec.tree = split_tree(false, 0.5f, pane_tree({"alerts", "", {}, 0}), pane_tree({"gamma-levels", "SPX", {}, 2}));
  open_desk_window(app, spec);
  const WindowId first = app.windows.begin()->first;
  ShellViewState view;
  ShellState kept;
  auto same = [&](const char* step) {
    SCOPED_TRACE(step);
    refresh_shell_state(app, view, kept);
    const ShellState fresh = shell_state_of(app, view);
    EXPECT_EQ(kept.palette_window, fresh.palette_window);
    EXPECT_EQ(kept.palette_query, fresh.palette_query);
    ASSERT_EQ(kept.windows.size(), fresh.windows.size());
    for (const auto& [wid, w] : fresh.windows) {
      ASSERT_TRUE(kept.windows.contains(wid));
      const ShellWindow& k = kept.windows.at(wid);
      EXPECT_EQ(k.layout, w.layout);
      EXPECT_EQ(k.maximised, w.maximised);
      EXPECT_EQ(k.focused, w.focused);
      ASSERT_EQ(k.panes.size(), w.panes.size());
      for (const auto& [pid, p] : w.panes) {
        ASSERT_TRUE(k.panes.contains(pid));
        const ShellPane& q = k.panes.at(pid);
        EXPECT_EQ(q.tool.has_value(), p.tool.has_value());
        if (q.tool && p.tool) EXPECT_EQ((*q.tool)->id(), (*p.tool)->id());
        EXPECT_EQ(q.symbol, p.symbol);
        EXPECT_EQ(q.pending_symbol, p.pending_symbol);
        EXPECT_EQ(q.params, p.params);
        EXPECT_EQ(q.ui, p.ui);
        EXPECT_EQ(q.picker_query, p.picker_query);
        EXPECT_EQ(q.link, p.link);
        EXPECT_EQ(q.chain_tool, p.chain_tool);
      }
    }
  };
  auto send = [&](ShellMsg m) {
    for (Message am : messages_of(std::move(m), view)) app_update(app, std::move(am));
  };
  same("first frame");
  send(shell_msg::SplitPane{first, 2, 1});
  send(shell_msg::PickerQuery{first, 3, "gam"});
  app.windows.at(first).panes.at(2).symbol_edit = "QQQ";
  app.palette = PaletteState{"spx", first, 0};
  same("a pane split off, a query typed, the palette open");
  send(shell_msg::ClosePane{first, 1});
  send(shell_msg::MaximizePane{first, 3});
  app.palette.reset();
  same("a pane closed, one maximised, the palette closed");
  open_desk_window(app, spec);
  same("a second window");
  app.windows.erase(first);
  same("the first window gone");
}

TEST(ShellBridge, StateCarriesSessionFormAndPanes) {
  App app;
  app.saved.lang = Lang::ar;
  app.access_token = "tok";
  app.signin_email = "m@kova.io";
  app.signin_status = Error{ErrorKind::auth, "Wrong password.", {}};
  app.windows[1].panes[7].symbol = "SPX";
  app.focused_pane[1] = 7;
  ShellViewState view;
  view.picker_queries[{1, 7}] = "gam";
  const ShellState s = shell_state_of(app, view);
  EXPECT_TRUE(s.arabic());
  EXPECT_TRUE(s.signed_in);
  EXPECT_FALSE(s.notice_accepted);
  EXPECT_EQ(s.typed_email, "m@kova.io");
  EXPECT_EQ(s.signin_error, "Wrong password.");
  EXPECT_EQ(s.cache, &app.response_cache);
  const ShellPane& p = s.windows.at(1).panes.at(7);
  EXPECT_EQ(p.symbol, "SPX");
  EXPECT_EQ(p.picker_query, "gam");
  EXPECT_EQ(p.ui, &app.windows[1].panes[7].ui);
  EXPECT_EQ(s.windows.at(1).focused, 7u);
  // The pane's texts and parameters are the application's own, not copies.
  const PaneState& record = app.windows[1].panes[7];
  EXPECT_EQ(p.params, &record.params);
  EXPECT_EQ(p.symbol.data(), record.symbol.data());
  EXPECT_EQ(p.pending_symbol.data(), record.symbol_edit.data());
}

// The picker's "My tools" lists the member's built tools, titled in the
// language (the English title where the Arabic one is missing).
TEST(ShellBridge, StateListsTheMembersBuiltTools) {
  App app;
  ShellViewState view;
  EXPECT_TRUE(shell_state_of(app, view).member_tools.empty()) << "no playground record";
  view.playground = make_playground_store();
  view.playground->with([](PlaygroundState& p) {
    p.tools.push_back(UserTool{.id = "t1", .title_en = "Skew Watch", .title_ar = "مراقبة الانحراف", .icon = "eye"});
    p.tools.push_back(UserTool{.id = "t2", .title_en = "Flow Board", .icon = "flow"});
  });
  auto titles = [&] {
    std::vector<std::string> out;
    for (const MemberToolItem& t : shell_state_of(app, view).member_tools) out.push_back(t.id + ":" + t.title + ":" + t.icon);
    return out;
  };
  EXPECT_EQ(titles(), (std::vector<std::string>{"t1:Skew Watch:eye", "t2:Flow Board:flow"}));
  app.saved.lang = Lang::ar;
  EXPECT_EQ(titles(), (std::vector<std::string>{"t1:مراقبة الانحراف:eye", "t2:Flow Board:flow"}));
}

// Each screen message reaches the handler as its own kind; the group list and
// the picker query stay with the screens.
TEST(ShellBridge, MessagesMapOntoTheHandlersKinds) {
  ShellViewState view;
  auto kind_of = [&](ShellMsg m) {
    std::vector<Message> out = messages_of(std::move(m), view);
    return out.size() == 1 ? out[0].index() : std::variant_npos;
  };
  EXPECT_EQ(kind_of(shell_msg::SignIn{}), Message(msg::SignInSubmit{}).index());
  EXPECT_EQ(kind_of(shell_msg::EmailEdited{"a"}), Message(msg::EmailChanged{}).index());
  EXPECT_EQ(kind_of(shell_msg::PasswordEdited{"b"}), Message(msg::PasswordChanged{}).index());
  EXPECT_EQ(kind_of(shell_msg::AcceptNotice{}), Message(msg::NoticeAccept{}).index());
  EXPECT_EQ(kind_of(shell_msg::DeclineNotice{}), Message(msg::NoticeDecline{}).index());
  EXPECT_EQ(kind_of(shell_msg::SwitchLanguage{}), Message(msg::LanguageToggle{}).index());
  EXPECT_EQ(kind_of(shell_msg::OpenTool{"data-links", 1}), Message(msg::OpenTool{}).index());
  EXPECT_EQ(kind_of(shell_msg::PaneClicked{1, 2}), Message(msg::PaneFocus{}).index());
  EXPECT_EQ(kind_of(shell_msg::ChooseTool{"news-feed", 1, 2}), Message(msg::PaneTool{}).index());
  EXPECT_EQ(kind_of(shell_msg::Pane{1, 2, PaneMsg{PaneMsg::SetParam{"k", "v"}}}),
            Message(msg::Pane{}).index());

  EXPECT_TRUE(messages_of(shell_msg::ToggleGroupList{"GEX", 4}, view).empty());
  ASSERT_TRUE(view.group_list);
  EXPECT_EQ(*view.group_list, (std::pair<ShellWindowId, std::string>{4, "GEX"}));
  EXPECT_EQ(kind_of(shell_msg::OpenToolFromList{"net-drift", 4}), Message(msg::ShowTool{}).index());
  EXPECT_FALSE(view.group_list) << "opening a tool from the list closes it";

  EXPECT_TRUE(messages_of(shell_msg::PickerQuery{1, 2, "flow"}, view).empty());
  EXPECT_EQ((view.picker_queries[{1, 2}]), "flow");
  (void)messages_of(shell_msg::ChooseTool{"options-flow", 1, 2}, view);
  EXPECT_FALSE(view.picker_queries.contains({1, 2})) << "a chosen tool clears the query";
}

TEST(ShellBridge, ChromeMessagesMapOntoTheHandlersKinds) {
  ShellViewState view;
  auto one = [&](ShellMsg m) {
    std::vector<Message> out = messages_of(std::move(m), view);
    EXPECT_EQ(out.size(), 1u);
    return out.empty() ? Message(msg::Idle{}) : std::move(out[0]);
  };
  EXPECT_EQ(std::get<msg::PaneSplit>(one(shell_msg::SplitPane{1, 2, 1})).axis, Axis::Vertical);
  EXPECT_EQ(std::get<msg::PaneSplit>(one(shell_msg::SplitPane{1, 2, 0})).axis, Axis::Horizontal);
  EXPECT_EQ(std::get<msg::SetupLoad>(one(shell_msg::SwitchDesk{"Flow"})).name, "Flow");
  EXPECT_TRUE(std::holds_alternative<msg::SetupSaveNumbered>(one(shell_msg::SaveDeskAsNewTab{})));
  EXPECT_EQ(std::get<msg::PaletteOpen>(one(shell_msg::OpenPalette{3})).window, 3u);
  EXPECT_EQ(std::get<msg::StripEdit>(one(shell_msg::StripEdit{"SPX"})).text, "SPX");
  EXPECT_TRUE(std::holds_alternative<msg::StripCommit>(one(shell_msg::StripCommit{})));
  EXPECT_EQ(std::get<msg::SymbolEdit>(one(shell_msg::SymbolEditInput{"qqq", 1, 2})).text, "qqq");
  EXPECT_TRUE(std::holds_alternative<msg::OwnChainToggle>(one(shell_msg::ToggleOwnChain{1, 2})));
  const auto chosen = std::get<msg::PaletteChoose>(one(shell_msg::PaletteChoose{std::pair{uint8_t(2), std::string("SPX")}, 1}));
  ASSERT_TRUE(chosen.entry);
  EXPECT_EQ(chosen.entry->kind, PaletteEntry::Kind::ticker);
  EXPECT_FALSE(std::get<msg::PaletteChoose>(one(shell_msg::PaletteChoose{std::nullopt, 1})).entry);
  EXPECT_TRUE(std::holds_alternative<msg::PaletteClose>(one(shell_msg::ClosePalette{})));
  EXPECT_EQ(std::get<msg::Replay>(one(shell_msg::Replay{"open", "", 4})).verb, "open");
  EXPECT_EQ(view.replay_window, 4u);
  EXPECT_EQ(std::get<msg::ArrowKey>(one(shell_msg::ArrowKey{-1})).step, -1);
  const auto shown = std::get<msg::BannerOpen>(one(shell_msg::ShowAlert{2, 7}));
  EXPECT_EQ(shown.window, 2u);
  EXPECT_EQ(shown.banner, 7u);
  EXPECT_EQ(std::get<msg::BannerQuiet>(one(shell_msg::QuietAlert{7})).banner, 7u);
  EXPECT_EQ(std::get<msg::BannerDismiss>(one(shell_msg::DismissAlert{7})).banner, 7u);
  EXPECT_EQ(std::get<msg::ToastDismiss>(one(shell_msg::DismissAgentNote{9})).toast, 9u);
}

TEST(ShellBridge, ChosenToolReplacesThePicker) {
  App app;
  app.windows[1].panes[2].symbol = "SPX";
  ShellViewState view;
  for (Message m : messages_of(shell_msg::ChooseTool{"gamma-levels", 1, 2}, view))
    app_update(app, std::move(m));
  const PaneState& p = app.windows[1].panes[2];
  ASSERT_TRUE(p.tool);
  EXPECT_EQ(p.tool->id(), "gamma-levels");
  EXPECT_EQ(p.symbol, "SPX");
}

// A pane's write: refused without a claim on the path or a member, sent
// otherwise; a refused token asks for a renewal and says nothing was sent.
TEST(PaneWrites, RefusedUnclaimedAndRenewedOnARefusedToken) {
  App app;
  app.windows[1].panes[2].tool = tool_by_id("gamma-levels");
  Task t = app_update(app, msg::Pane{1, 2, PaneMsg{PaneMsg::Write{"save", "/api/levels", "{}"}}});
  EXPECT_TRUE(t.items.empty());
  const WriteState* state = app.windows[1].panes[2].ui.write("save");
  ASSERT_TRUE(state);
  EXPECT_EQ(std::get<Error>(*state).text, kActionNotAvailable);

  app.access_token = "a.b.c";
  app.refresh_token = "r";
  app.member_email = "m@kova.io";
  app_update(app, msg::WriteDone{"save", "/api/x", 1, 2, read_error("401")});
  state = app.windows[1].panes[2].ui.write("save");
  ASSERT_TRUE(state);
  EXPECT_EQ(std::get<Error>(*state).text, kWriteNeedsRenewal);

  app_update(app, msg::WriteDone{"save", "/api/x", 1, 2, read_error("Rejected.")});
  EXPECT_EQ(std::get<Error>(*app.windows[1].panes[2].ui.write("save")).text, "Rejected.");
}

}  // namespace
}  // namespace kova
