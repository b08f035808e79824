#include "native/src/main/shell_bridge.h"

#include <type_traits>

#include <fmt/format.h>

#include "core/replay/replay_state.h"

#include "native/src/look/look.h"
#include "native/src/planner/replay_picker_view.h"
#include "native/src/stable/stable_chain.h"
#include "native/src/stable/stable_panel.h"
#include "native/src/update/symbol_setting.h"
#include "native/src/app/app_clock.h"
#include "toolkit/widget/mapped.h"

namespace kova {

namespace shell_bridge_detail {

DeskPaneNode desk_node_from(const PaneNode& node, uint64_t& next_split) {
  if (node.is_leaf() || node.parts.size() != 2) return DeskPaneNode::leaf(node.pane);
  const uint64_t handle = next_split++;
  const auto axis = node.axis == Axis::horizontal ? DeskPaneNode::Axis::horizontal
                                                  : DeskPaneNode::Axis::vertical;
  DeskPaneNode first = desk_node_from(node.parts[0], next_split);
  DeskPaneNode second = desk_node_from(node.parts[1], next_split);
  return DeskPaneNode::split_of(handle, axis, node.ratio, std::move(first), std::move(second));
}

void fill_overlays(const App& app, const ShellViewState& view, ShellState& s) {
  if (app.palette) s.palette_window = app.palette->window;
  if (app.desk_menu && app.desk_menu->first == 0) s.menu_window = app.desk_menu->second;
  if (const AppearancePanelState panel = appearance_panel_state(); panel.open) s.appearance_window = panel.window;
  if (app.chooser) {
    ShellChooser c;
    c.window = app.chooser->window;
    c.pane = app.chooser->pane;
    c.query = app.chooser->query;
    c.selected = app.chooser->selected;
    const std::shared_ptr<const tape::TapeStore> tape = view.tape ? view.tape() : nullptr;
    c.tape_ready = tape != nullptr;
    for (Suggestion& line : underlying_suggestions(app, app.chooser->query, tape.get()))
      c.lines.push_back({std::move(line.symbol), line.kind, line.figure});
    s.chooser = std::move(c);
  }
  if (app.replay_picker.state != ReplayPicker::State::closed && !app.windows.empty()) {
    const bool remembered = view.replay_window && app.windows.count(*view.replay_window) > 0;
    s.replay_picker_window = remembered ? *view.replay_window : app.windows.begin()->first;
    s.replay_card = [&app, arabic = s.arabic()]() -> std::optional<ui::Element<ShellMsg>> {
      std::optional<ReplayCardElement> card =
          replay_picker_view(app.replay_picker, replay::replay_state_snapshot(), arabic);
      if (!card) return std::nullopt;
      return ui::Element<ShellMsg>(ui::MappedElement<ReplayCardMsg, ShellMsg>(
          std::move(*card), [](ReplayCardMsg m) { return ShellMsg{shell_replay_msg(m)}; }));
    };
  }
  const Choice& chain = app.saved.chain;
  s.stable.underlyings = chain.underlyings;
  s.stable.expiry = chain.expiry;
  s.stable.strikes = chain.strikes;
  s.stable.every = chain.every;
  s.stable.fetching = app.stable_fetching;
  if (!app.stable_status.empty()) s.stable.error = app.stable_status;
  if (const std::optional<ChainSummary>& last = stable_last()) {
    StableFetchResult r;
    r.fetched_at_ms = last->fetched_at_ms;
    r.contracts = last->rows;
    r.with_open_interest = last->contracts;
    r.filling = last->partial;
    r.per_underlying = last->per_underlying;
    s.stable.last = std::move(r);
  }
  s.member_email = app.member_email;
  s.desk_name = app.setup_name;
  for (const Setup& d : app.saved.setups) s.saved_desks.push_back(d.name);
}

}  // namespace shell_bridge_detail

shell_msg::Replay shell_replay_msg(const std::optional<ReplayMsg>& message) {
  if (!message) return {};
  return std::visit(
      [](const auto& m) -> shell_msg::Replay {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, ReplayMsg::Open>) return {"open", ""};
        else if constexpr (std::is_same_v<M, ReplayMsg::Close>) return {"close", ""};
        else if constexpr (std::is_same_v<M, ReplayMsg::SelectSession>) return {"select", fmt::format("{}", m.index)};
        else if constexpr (std::is_same_v<M, ReplayMsg::SetMinute>) return {"minute", fmt::format("{}", m.minute)};
        else if constexpr (std::is_same_v<M, ReplayMsg::SetSpeed>) return {"speed", fmt::format("{}", m.speed)};
        else if constexpr (std::is_same_v<M, ReplayMsg::Start>) return {"start", ""};
        else if constexpr (std::is_same_v<M, ReplayMsg::Pause>) return {"pause", m.paused ? "1" : "0"};
        else if constexpr (std::is_same_v<M, ReplayMsg::Step>) return {"step", fmt::format("{}", m.minutes)};
        else if constexpr (std::is_same_v<M, ReplayMsg::TypeMinute>) return {"type", fmt::format("{}", m.minute)};
        else if constexpr (std::is_same_v<M, ReplayMsg::TakeTypedMinute>) return {"take", ""};
        else if constexpr (std::is_same_v<M, ReplayMsg::Stop>) return {"stop", ""};
        else return {};  // a recorded-days answer never comes from the card
      },
      message->kind);
}

DeskPaneNode desk_node_of(const PaneNode& node) {
  uint64_t next = 0;
  return shell_bridge_detail::desk_node_from(node, next);
}

ShellState shell_state_of(const App& app, ShellViewState& view) {
  ShellState s;
  s.language = std::string(lang_setting_text(app.saved.lang));
  s.signed_in = !app.access_token.empty();
  s.notice_accepted = app.notice_accepted;
  s.signing_in = app.signing_in;
  s.typed_email = app.signin_email;
  s.typed_password = app.signin_password;
  s.signin_error = app.signin_status.in(app.arabic());
  for (const auto& [wid, w] : app.windows) {
    ShellWindow& out = s.windows[wid];
    out.width = w.w;
    out.height = w.h;
    out.layout = desk_node_of(w.layout.root);
    out.maximised = w.maximized;
    if (auto f = app.focused_pane.find(wid); f != app.focused_pane.end()) out.focused = f->second;
    for (const auto& [pid, p] : w.panes) {
      ShellPane& pane = out.panes[pid];
      pane.tool = p.tool;
      pane.symbol = p.symbol;
      pane.params = p.params;
      pane.ui = &p.ui;
      pane.link = p.link;
      pane.chain_tool = p.tool && is_two_axis_tool(p.tool->id());
      if (auto q = view.picker_queries.find({wid, pid}); q != view.picker_queries.end())
        pane.picker_query = q->second;
    }
  }
  s.group_list = view.group_list;
  s.cache = &app.response_cache;
  s.wall_clock = &app_clock();
  s.frame_ring = &view.frames;
  shell_bridge_detail::fill_overlays(app, view, s);
  return s;
}

std::vector<Message> messages_of(ShellMsg message, ShellViewState& view) {
  return std::visit(
      [&](auto& m) -> std::vector<Message> {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, shell_msg::SignIn>) {
          return {msg::SignInSubmit{}};
        } else if constexpr (std::is_same_v<M, shell_msg::EmailEdited>) {
          return {msg::EmailChanged{std::move(m.text)}};
        } else if constexpr (std::is_same_v<M, shell_msg::PasswordEdited>) {
          return {msg::PasswordChanged{std::move(m.text)}};
        } else if constexpr (std::is_same_v<M, shell_msg::AcceptNotice>) {
          return {msg::NoticeAccept{}};
        } else if constexpr (std::is_same_v<M, shell_msg::DeclineNotice>) {
          return {msg::NoticeDecline{}};
        } else if constexpr (std::is_same_v<M, shell_msg::SwitchLanguage>) {
          return {msg::LanguageToggle{}};
        } else if constexpr (std::is_same_v<M, shell_msg::NewWindow>) {
          return {msg::NewWindow{}};
        } else if constexpr (std::is_same_v<M, shell_msg::OpenTool>) {
          return {msg::OpenTool{std::move(m.tool), m.window}};
        } else if constexpr (std::is_same_v<M, shell_msg::OpenToolFromList>) {
          view.group_list.reset();
          return {msg::ShowTool{std::move(m.tool), m.window}};
        } else if constexpr (std::is_same_v<M, shell_msg::ToggleGroupList>) {
          if (m.group) {
            view.group_list = std::pair{m.window, std::move(*m.group)};
          } else {
            view.group_list.reset();
          }
          return {};
        } else if constexpr (std::is_same_v<M, shell_msg::OpenDeskMenu>) {
          return {msg::DeskMenuOpen{0, m.window}};
        } else if constexpr (std::is_same_v<M, shell_msg::PaneClicked>) {
          return {msg::PaneFocus{m.window, m.pane}};
        } else if constexpr (std::is_same_v<M, shell_msg::PaneDragged>) {
          DragEvent drag;
          drag.kind = m.drag.kind == ShellDrag::Kind::picked    ? DragEvent::Kind::picked
                      : m.drag.kind == ShellDrag::Kind::dropped ? DragEvent::Kind::dropped
                                                                : DragEvent::Kind::cancelled;
          drag.pane = m.drag.pane;
          drag.target = m.drag.target;
          return {msg::PaneDragged{m.window, drag}};
        } else if constexpr (std::is_same_v<M, shell_msg::SplitResized>) {
          return {msg::PaneResized{m.window, m.split, m.ratio}};
        } else if constexpr (std::is_same_v<M, shell_msg::PickerQuery>) {
          view.picker_queries[{m.window, m.pane}] = std::move(m.text);
          return {};
        } else if constexpr (std::is_same_v<M, shell_msg::ChooseTool>) {
          view.picker_queries.erase({m.window, m.pane});
          return {msg::PaneTool{m.window, m.pane, tool_by_id(m.tool)}};
        } else if constexpr (std::is_same_v<M, shell_msg::ChooseMemberTool>) {
          view.picker_queries.erase({m.window, m.pane});
          return {msg::PaneOpenBuilt{m.window, m.pane, std::move(m.member_tool)}};
        } else if constexpr (std::is_same_v<M, shell_msg::Pane>) {
          return {msg::Pane{m.window, m.pane, std::move(m.message)}};
        } else if constexpr (std::is_same_v<M, shell_msg::StableStrip>) {
          return {msg::StableChain{std::move(m.verb), std::move(m.argument)}};
        } else if constexpr (std::is_same_v<M, shell_msg::OpenChooser>) {
          return {msg::ChooserOpen{m.window, m.pane}};
        } else if constexpr (std::is_same_v<M, shell_msg::ChooserQuery>) {
          return {msg::ChooserQuery{std::move(m.text)}};
        } else if constexpr (std::is_same_v<M, shell_msg::ChooseUnderlying>) {
          std::optional<Suggestion> line;
          if (m.line) line = Suggestion{std::move(m.line->symbol), m.line->kind, m.line->figure};
          return {msg::ChooserCommit{std::move(line)}};
        } else if constexpr (std::is_same_v<M, shell_msg::SetPaneLink>) {
          return {msg::LinkColour{m.link}};
        } else if constexpr (std::is_same_v<M, shell_msg::CloseChooser> ||
                             std::is_same_v<M, shell_msg::CloseMenu>) {
          return {msg::EscapeKey{}};
        } else if constexpr (std::is_same_v<M, shell_msg::DeskNameEdited>) {
          return {msg::SetupName{std::move(m.text)}};
        } else if constexpr (std::is_same_v<M, shell_msg::SaveDesk>) {
          return {msg::SetupSave{}};
        } else if constexpr (std::is_same_v<M, shell_msg::DeleteDesk>) {
          return {msg::SetupDelete{}};
        } else if constexpr (std::is_same_v<M, shell_msg::OpenSavedDesk>) {
          return {msg::SetupLoad{std::move(m.name)}};
        } else if constexpr (std::is_same_v<M, shell_msg::SignOut>) {
          return {msg::SignOut{}};
        } else if constexpr (std::is_same_v<M, shell_msg::Look>) {
          return {msg::LookChange{std::move(m.change)}};
        } else if constexpr (std::is_same_v<M, shell_msg::Replay>) {
          if (m.verb.empty()) return {};
          if (m.verb == "open") view.replay_window = m.window;
          return {msg::Replay{std::move(m.verb), std::move(m.argument)}};
        } else {
          static_assert(!sizeof(M), "every shell message maps onto the application's");
        }
      },
      message);
}

}  // namespace kova
