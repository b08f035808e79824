#include "native/src/main/shell_bridge.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include <fmt/format.h>

#include "core/agentread/provenance.h"
#include "core/diag/switches.h"
#include "core/family/families.h"
#include "core/levels/device_levels.h"
#include "core/levels/levels_path_age.h"
#include "core/ticker/canonical_ticker.h"
#include "core/market/data_envelope.h"
#include "core/replay/replay_state.h"
#include "core/tape/store.h"
#include "native/src/market/market_store.h"
#include "native/src/market/quote_resolve.h"
#include "native/src/push/push_store.h"
#include "native/src/agents/agent_answers.h"
#include "native/src/alerts/alert_state.h"
#include "native/src/charts/chart_sources.h"
#include "native/src/agents/pane_read.h"
#include "native/src/playground/playground_state.h"

#include "native/src/look/look.h"
#include "native/src/shell/desk_chrome.h"
#include "native/src/planner/replay_picker_view.h"
#include "native/src/stable/stable_chain.h"
#include "native/src/stable/stable_panel.h"
#include "native/src/update/symbol_setting.h"
#include "native/src/app/app_clock.h"
#include "toolkit/widget/mapped.h"

namespace kova {

namespace shell_bridge_detail {

// The published replay, none without a live side's record.
std::optional<replay::ReplayState> replay_of(const ShellViewState& view) {
  return view.replay ? view.replay->snapshot() : std::nullopt;
}

void fill_overlays(const App& app, const ShellViewState& view, ShellState& s) {
  if (app.palette) {
    s.palette_window = app.palette->window;
    s.palette_query = app.palette->query;
    s.palette_selected = app.palette->selected;
  }
  if (app.desk_menu && app.desk_menu->first == 0) s.menu_window = app.desk_menu->second;
  if (view.look)
    if (const AppearancePanelState panel = appearance_panel_state(*view.look); panel.open)
      s.appearance_window = panel.window;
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
    s.replay_card = [&app, &view, arabic = s.arabic()]() -> std::optional<ui::Element<ShellMsg>> {
      std::optional<ReplayCardElement> card =
          replay_picker_view(app.replay_picker, replay_of(view), arabic);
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

// The screens' windows and panes, kept between frames: a window or pane is
// added and dropped with the application's, and every field of the ones
// kept is set again from the application's records (the pane's texts and
// parameters are views of those records, so nothing is copied).
void refresh_windows(const App& app, const ShellViewState& view, std::map<ShellWindowId, ShellWindow>& out) {
  std::erase_if(out, [&](const auto& w) { return !app.windows.contains(w.first); });
  for (const auto& [wid, w] : app.windows) {
    ShellWindow& sw = out[wid];
    sw.width = w.w;
    sw.height = w.h;
    if (sw.layout != w.layout.root) sw.layout = w.layout.root;
    sw.maximised = w.maximized;
    const auto focus = app.focused_pane.find(wid);
    sw.focused = focus == app.focused_pane.end() ? std::nullopt : std::optional<ShellPaneId>(focus->second);
    std::erase_if(sw.panes, [&](const auto& p) { return !w.panes.contains(p.first); });
    for (const auto& [pid, p] : w.panes) {
      ShellPane& pane = sw.panes[pid];
      pane.tool = p.tool;
      pane.symbol = p.symbol;
      pane.pending_symbol = p.symbol_edit;
      pane.params = &p.params;
      pane.ui = &p.ui;
      pane.link = p.link;
      pane.chain_tool = p.tool && tool_axis_params(p.tool->id()).has_value();
      const auto q = view.picker_queries.find({wid, pid});
      pane.picker_query = q == view.picker_queries.end() ? std::string_view{} : std::string_view(q->second);
    }
  }
}

// The banners: the application's fired alerts with their rules' authors and
// names, and the notes its agent sent.
void fill_banners(const App& app, const ShellViewState& view, ShellState& s) {
  AlertStore* alerts = view.alerts.get();
  const int64_t mono = app_clock().monotonic_ms();
  const int64_t wall = app_clock().wall_ms();
  const std::optional<replay::ReplayState> replay =
      app.banners.empty() ? std::nullopt : replay_of(view);
  for (const AlertBanner& b : app.banners) {
    ShellAlertBanner out;
    out.id = b.id;
    const AlertEvent& e = b.event;
    // The engine's own time; an alert raised elsewhere shows when it was put up.
    out.at_ms = e.at_ms > 0 ? e.at_ms : wall - (mono - b.shown);
    out.source = e.rule;
    out.label = e.rule;
    std::string author = e.author;
    if (alerts) alerts->with([&](const AlertState& st) {
      for (const alerts::Rule& r : st.rules) {
        if (r.id != e.rule) continue;
        if (!r.name.empty()) out.label = r.name;
        if (author.empty()) author = alerts::author_word(r.author);
      }
    });
    out.author = author == "agent"  ? ShellAlertBanner::Author::agent
                 : author == "kova" ? ShellAlertBanner::Author::builtin
                                    : ShellAlertBanner::Author::member;
    if (e.replay_label) out.replay_day = e.replay_label;
    else if (replay) out.replay_day = replay->day;
    const bool ar = app.arabic();
    if (!e.line_en.empty()) {
      out.line = ar && !e.line_ar.empty() ? e.line_ar : e.line_en;
      out.caveat = ar && !e.caveat_ar.empty() ? e.caveat_ar : e.caveat_en;
    } else {
      out.line = e.ticker;
      if (e.strike > 0) out.line += fmt::format(" {}{}", e.strike, e.right);
      if (!e.expiry.empty()) out.line += " " + e.expiry;
    }
    s.banners.push_back(std::move(out));
  }
  for (const Toast& t : app.toasts) s.agent_notes.push_back({t.id, t.title, t.body});
}

// The strip's price-change marks: a symbol whose live price moved since the
// last frame is marked with the direction and the instant of the move.
void note_strip_prices(ShellViewState& view, ChromeFacts& f) {
  if (!f.quote) return;
  for (const std::string& symbol : f.strip) {
    const std::optional<SymbolQuote> q = f.quote(symbol);
    if (!q || !std::isfinite(q->price)) continue;
    const std::string ticker = canonical_ticker(symbol);
    auto [it, fresh] = view.strip_prices.try_emplace(ticker, q->price, PriceMark{});
    if (fresh || it->second.first == q->price) continue;
    it->second.second = PriceMark{int8_t(q->price > it->second.first ? 1 : -1), f.mono_ms};
    it->second.first = q->price;
  }
  f.price_mark = [marks = view.strip_prices](std::string_view ticker) -> std::optional<PriceMark> {
    auto it = marks.find(ticker);
    if (it == marks.end() || it->second.second.direction == 0) return std::nullopt;
    return it->second.second;
  };
}

// The lookups of the pane chrome: the device levels (none: no path held or
// ready, the default age limit), greeks provenance, the answers' times, the
// family table and the member's published tools.
void fill_pane_lookups(const App& app, const ShellViewState& view, ChromeFacts& f) {
  const std::shared_ptr<DeviceLevels> levels = view.device_levels;
  const auto path_state = [levels](std::string_view path) -> std::pair<bool, int64_t> {
    return levels ? levels->local_levels_path_state(path) : std::pair<bool, int64_t>{false, 0};
  };
  f.levels_state = [path_state](std::string_view path) -> std::optional<std::pair<bool, int64_t>> {
    if (!path.starts_with("local:levels/")) return std::nullopt;
    return path_state(path);
  };
  f.levels_age_limit_ms = [levels](std::string_view path) { return local_levels_path_age(levels.get(), path); };
  f.device_levels_ready = [levels](std::string_view path) {
    const std::optional<LocalLevelsRequest> r = parse_local_levels_path(path);
    return r && levels && levels->device_levels_ready(*r);
  };
  f.greeks = [sources = view.chart_sources](std::string_view ticker) {
    return agentread::greeks_held_of(charts::chart_price_provenance(sources.get(), ticker));
  };
  const std::shared_ptr<const AgentReadEnv> reads = view.agent_reads;
  const uint64_t revision = reads && reads->revision ? reads->revision() : 0;
  // Without the agents' reads the answer times come from the response cache.
  const std::shared_ptr<AgentAnswerCache> answers = reads ? reads->answers : std::make_shared<AgentAnswerCache>();
  f.answer_time = [&app, now = f.now_ms, revision, answers, path_state](std::string_view tool, std::string_view path) {
    return pane_read_answer_time(*answers, tool, now, app.response_cache, path, app_clock(), revision,
                                 [path_state](std::string_view p) -> std::optional<int64_t> {
                                   const auto [held, at] = path_state(p);
                                   return held ? std::optional(at) : std::nullopt;
                                 });
  };
  f.in_family_table = [](std::string_view symbol) { return family_of_ticker(symbol).family != nullptr; };
  f.user_tool_titles = [store = view.playground](std::string_view id) -> std::optional<std::pair<std::string, std::string>> {
    if (!store) return std::nullopt;
    return store->with([&](const PlaygroundState& p) -> std::optional<std::pair<std::string, std::string>> {
      for (const UserTool& t : p.tools)
        if (t.id == id) return std::pair{t.title_en, t.title_ar};
      return std::nullopt;
    });
  };
}

// The desk chrome's facts: the application state, the process-wide stores,
// then what the live side knows (installed by its boot).
void fill_chrome(const App& app, ShellViewState& view, ChromeFacts& f) {
  const Clock& clock = app_clock();
  f.mono_ms = clock.monotonic_ms();
  f.system_ms = clock.wall_ms();
  f.now_ms = f.system_ms;
  f.steady_ns = clock.monotonic_ns();  // the response cache's times are on the app clock
  f.stream.state = app.live_state;
  f.stream.last_frame_mono = app.live_last_event;
  f.stream.print_age_ms = app.live_status.last_print_age_ms;
  f.stream.feed_flag = app.live_status.feed_up ? 1 : 0;
  f.stream.wildcard_min_premium = app.live_limits.wildcard_min_premium;
  if (app.frames_applied != view.frames_applied_seen) {
    view.frames_applied_seen = app.frames_applied;
    view.pane_update_mono = f.mono_ms;
  }
  f.stream.last_pane_update_mono = view.pane_update_mono;
  f.replay = replay_of(view);
  f.replaying = view.replay && view.replay->active();
  if (f.replay) f.now_ms = f.replay->position_ms;
  if (view.market) f.strip = view.market->with([](MarketStoreState& m) { return m.strip; });
  f.strip_edit = app.strip_edit;
  f.quote = [market = view.market](std::string_view symbol) {
    QuoteContext quotes;
    quotes.market = market;
    return resolve_symbol_quote(symbol, quotes);
  };
  f.unseen_alerts = app.unread_alerts;
  f.prints_per_second = app.tape_rate.smoothed;
  f.rate_history.assign(app.tape_rate.rates.begin(), app.tape_rate.rates.end());
  f.status_notice = app.desk_status;
  f.stamp = [](std::string_view path) { return envelope_stamp_get(path); };
  f.push_received = [](std::string_view path) -> std::optional<int64_t> {
    const auto [held, at] = push_doc_received(path);
    return held ? std::optional(at) : std::nullopt;
  };
  f.push_exists = [](std::string_view path) { return push_doc_exists(path); };
  f.diagnostics = diagnostics_on();
  if (view.tape)
    if (const std::shared_ptr<const tape::TapeStore> tape = view.tape())
      if (const int64_t us = tape->newest_us.load(); us > 0) f.tape_newest_ms = us / 1000;
  if (view.chrome_live) view.chrome_live(f);
  fill_pane_lookups(app, view, f);
  if (view.chrome) view.chrome(app, f);
  note_strip_prices(view, f);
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

std::vector<MemberToolItem> list_my_tools(PlaygroundStore& store, bool arabic) {
  return store.with([&](const PlaygroundState& p) {
    std::vector<MemberToolItem> out;
    out.reserve(p.tools.size());
    for (const UserTool& t : p.tools)
      out.push_back({t.id, arabic && !t.title_ar.empty() ? t.title_ar : t.title_en, t.icon});
    return out;
  });
}

void refresh_shell_state(const App& app, ShellViewState& view, ShellState& s) {
  // The windows' records are kept and brought up to date; the rest of the
  // state is built afresh, so nothing of the last frame lingers in it.
  std::map<ShellWindowId, ShellWindow> windows = std::move(s.windows);
  s = ShellState{};
  s.windows = std::move(windows);
  s.lang = app.lang();
  s.signed_in = !app.access_token.empty();
  s.notice_accepted = app.notice_accepted;
  s.signing_in = app.signing_in;
  s.typed_email = app.signin_email;
  s.typed_password = app.signin_password;
  s.signin_error = app.signin_status.in(app.arabic());
  shell_bridge_detail::refresh_windows(app, view, s.windows);
  s.group_list = view.group_list;
  s.cache = &app.response_cache;
  s.wall_clock = &app_clock();
  s.animation = view.animation.get();
  s.chart_sources = view.chart_sources.get();
  s.device_levels = view.device_levels.get();
  s.frame_ring = &view.frames;
  if (view.playground) s.member_tools = list_my_tools(*view.playground, app.arabic());
  shell_bridge_detail::fill_overlays(app, view, s);
  shell_bridge_detail::fill_banners(app, view, s);
  shell_bridge_detail::fill_chrome(app, view, s.chrome);
  // The symbol editor stays open while its pane does and no chooser covers it.
  if (view.symbol_editor) {
    const auto [wid, pid] = *view.symbol_editor;
    const auto w = s.windows.find(wid);
    if (w == s.windows.end() || !w->second.panes.count(pid) || app.chooser)
      view.symbol_editor.reset();
  }
  s.symbol_editor = view.symbol_editor;
  // One live-follow list per pass over the windows (each window's view is
  // built from its own state), not one per window.
  if (!view.live_follow || view.live_follow_uses >= std::max<std::size_t>(app.windows.size(), 1)) {
    view.live_follow = std::make_shared<const std::vector<std::string>>(live_follow_list(s));
    view.live_follow_uses = 0;
  }
  ++view.live_follow_uses;
  s.live_follow = view.live_follow;
}

ShellState shell_state_of(const App& app, ShellViewState& view) {
  ShellState s;
  refresh_shell_state(app, view, s);
  return s;
}

std::vector<Message> messages_of(ShellMsg message, ShellViewState& view) {
  view.live_follow.reset();  // a message may change what the panes follow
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
          drag.region = m.drag.region;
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
          view.symbol_editor.reset();  // the menu and the editor are never open together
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
          view.symbol_editor.reset();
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
        } else if constexpr (std::is_same_v<M, shell_msg::StripEdit>) {
          return {msg::StripEdit{std::move(m.text)}};
        } else if constexpr (std::is_same_v<M, shell_msg::StripCommit>) {
          return {msg::StripCommit{}};
        } else if constexpr (std::is_same_v<M, shell_msg::OpenAlerts>) {
          return {msg::OpenAlerts{m.window}};
        } else if constexpr (std::is_same_v<M, shell_msg::SwitchDesk>) {
          return {msg::SetupLoad{std::move(m.name)}};
        } else if constexpr (std::is_same_v<M, shell_msg::SaveDeskAsNewTab>) {
          return {msg::SetupSaveNumbered{}};
        } else if constexpr (std::is_same_v<M, shell_msg::OpenPalette>) {
          return {msg::PaletteOpen{m.window}};
        } else if constexpr (std::is_same_v<M, shell_msg::SplitPane>) {
          return {msg::PaneSplit{m.window, m.pane, m.axis == 1 ? Axis::Vertical : Axis::Horizontal}};
        } else if constexpr (std::is_same_v<M, shell_msg::ClosePane>) {
          return {msg::PaneClose{m.window, m.pane}};
        } else if constexpr (std::is_same_v<M, shell_msg::MaximizePane>) {
          return {msg::PaneMaximize{m.window, m.pane}};
        } else if constexpr (std::is_same_v<M, shell_msg::RestorePane>) {
          return {msg::PaneRestore{m.window}};
        } else if constexpr (std::is_same_v<M, shell_msg::PopOutPane>) {
          return {msg::PanePopOut{m.window, m.pane}};
        } else if constexpr (std::is_same_v<M, shell_msg::SymbolEditInput>) {
          return {msg::SymbolEdit{m.window, m.pane, std::move(m.text)}};
        } else if constexpr (std::is_same_v<M, shell_msg::SymbolEditSubmit>) {
          view.symbol_editor.reset();
          return {msg::SymbolCommit{m.window, m.pane}};
        } else if constexpr (std::is_same_v<M, shell_msg::PaletteInput>) {
          return {msg::PaletteQuery{std::move(m.text)}};
        } else if constexpr (std::is_same_v<M, shell_msg::PaletteChoose>) {
          std::optional<PaletteEntry> entry;
          if (m.row)
            entry = PaletteEntry{m.row->first == 0   ? PaletteEntry::Kind::replay_open
                                 : m.row->first == 1 ? PaletteEntry::Kind::tool
                                                     : PaletteEntry::Kind::ticker,
                                 std::move(m.row->second)};
          return {msg::PaletteChoose{std::move(entry)}};
        } else if constexpr (std::is_same_v<M, shell_msg::ClosePalette>) {
          return {msg::PaletteClose{}};
        } else if constexpr (std::is_same_v<M, shell_msg::ToggleOwnChain>) {
          return {msg::OwnChainToggle{m.window, m.pane}};
        } else if constexpr (std::is_same_v<M, shell_msg::OpenSymbolEditor>) {
          view.symbol_editor = std::pair{m.window, m.pane};
          return {msg::PaneFocus{m.window, m.pane}};
        } else if constexpr (std::is_same_v<M, shell_msg::ArrowKey>) {
          return {msg::ArrowKey{static_cast<int8_t>(m.step)}};
        } else if constexpr (std::is_same_v<M, shell_msg::ShowAlert>) {
          return {msg::BannerOpen{m.window, m.banner}};
        } else if constexpr (std::is_same_v<M, shell_msg::QuietAlert>) {
          return {msg::BannerQuiet{m.banner}};
        } else if constexpr (std::is_same_v<M, shell_msg::DismissAlert>) {
          return {msg::BannerDismiss{m.banner}};
        } else if constexpr (std::is_same_v<M, shell_msg::DismissAgentNote>) {
          return {msg::ToastDismiss{m.note}};
        } else {
          static_assert(!sizeof(M), "every shell message maps onto the application's");
        }
      },
      message);
}

}  // namespace kova
