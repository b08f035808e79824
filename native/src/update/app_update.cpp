#include "native/src/update/app_update.h"

#include <algorithm>
#include <cmath>

#include "native/src/agents/agents_state.h"
#include "native/src/app/app_clock.h"
#include "native/src/desk/desk_setups.h"
#include "native/src/desk/desk_windows.h"
#include "native/src/desk/pane_messages.h"
#include "native/src/desk/pane_moves.h"
#include "native/src/look/look.h"
#include "native/src/market/market_store.h"
#include "native/src/planner/read_planner.h"
#include "native/src/planner/replay_picker.h"
#include "native/src/session/session_messages.h"
#include "native/src/stable/stable_panel.h"
#include "native/src/start/diag_bridge.h"
#include "native/src/start/start_settle.h"
#include "native/src/start/start_state_log.h"
#include "native/src/tool/tool.h"
#include "native/src/update/housekeeping.h"
#include "native/src/update/pane_answers.h"
#include "native/src/update/quick_controls.h"
#include "native/src/update/symbol_setting.h"
#include "native/src/live/live_runtime.h"
#include "core/text/symbol_text.h"
#include "core/text/utf8.h"

namespace kova {

namespace app_update_detail {


std::string upper(std::string_view text) { return ascii_upper_text(text); }

std::string trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return std::string(s);
}

template <class M, class... Kinds>
inline constexpr bool kOneOf = (std::is_same_v<M, Kinds> || ...);

// The message kinds the handler does not act on. `Repaint` and `Idle` on
// purpose (the loop redraws after every message); the others are sent by
// views whose handling lands with their feature. A kind missing from both
// this list and the handler's branches does not compile.
template <class M>
inline constexpr bool kNotHandledYet =
    kOneOf<M, msg::Repaint, msg::Idle, msg::PaneOpenBuilt, msg::OwnChainToggle>;

template <class M>
inline constexpr bool kNoBranch = false;

ReplayPlaying replay_playing(const ReplayHooks& h) {
  return h.replay_playing && h.replay_playing() ? ReplayPlaying::yes : ReplayPlaying::no;
}

}  // namespace app_update_detail

std::string app_title(const App& app) {
  const std::string title = program_title();
  if (app.access_token.empty()) return title + " \u2014 Sign in";
  if (!app.notice_accepted) return title + " \u2014 Notice";
  return title;
}

// The kinds the desk and the shell send, against the clock read once.
template <class M>
Task app_update_own(App& app, const Services& services, M& m) {
  namespace d = app_update_detail;
  const Instant now = app_now();
  if constexpr (std::is_same_v<M, msg::WindowOpened>) {
    log_main_window_opened(app);
    log_start_state(app);
  } else if constexpr (std::is_same_v<M, msg::BannerTick>) {
    std::erase_if(app.toasts, [&](const Toast& t) { return now - t.shown >= 12'000; });
    return refresh_alert_banners(app, *services.alerts, true);
  } else if constexpr (std::is_same_v<M, msg::BannerDismiss>) {
    std::erase_if(app.banners, [&](const AlertBanner& b) { return b.id == m.banner; });
  } else if constexpr (std::is_same_v<M, msg::ToastDismiss>) {
    std::erase_if(app.toasts, [&](const Toast& t) { return t.id == m.toast; });
  } else if constexpr (std::is_same_v<M, msg::AgentPost>) {
    bool plan = false;
    std::optional<Task> t = agent_post(app, *services.alerts, m.post, now, plan, *services.personas);
    if (plan) return read_planner_run(app, services.reads, *services.session_view);
    if (t) return std::move(*t);
  } else if constexpr (std::is_same_v<M, msg::BannerOpen>) {
    return banner_open(app, m.window, m.banner);
  } else if constexpr (std::is_same_v<M, msg::BannerQuiet>) {
    if (banner_quiet(app, *services.alerts, m.banner, now)) return refresh_alert_and_agent_answers(app, *services.alerts);
  } else if constexpr (std::is_same_v<M, msg::OpenAlerts>) {
    return open_alerts(app, *services.alerts, m.window);
  } else if constexpr (std::is_same_v<M, msg::TabKey>) {
    return Task{{task::FocusNext{m.shift}}};
  } else if constexpr (std::is_same_v<M, msg::ArrowKey>) {
    const std::shared_ptr<const tape::TapeStore> tape = services.live ? services.live->answer_tape() : nullptr;
    arrow_key(app, m.step, tape.get(), d::replay_playing(services.replay));
  } else if constexpr (std::is_same_v<M, msg::PaletteChoose>) {
    PaletteOutcome out = palette_choose(app, m.entry, d::replay_playing(services.replay));
    if (out.then) return message_task(std::move(*out.then));
    if (out.plan) return read_planner_run(app, services.reads, *services.session_view);
  } else if constexpr (std::is_same_v<M, msg::ToolMenuHover>) {
    if (m.tool)
      app.tool_menu_hover = std::pair{*m.tool, m.window};
    else
      app.tool_menu_hover.reset();
    app.desk_menu.reset();
  } else if constexpr (std::is_same_v<M, msg::ToolMenuPick>) {
    app.tool_menu_hover.reset();
    if (const std::optional<PaneId> pane = target_pane(app, m.window);
        pane && set_pane_tool(app, m.window, *pane, m.tool))
      return read_planner_run(app, services.reads, *services.session_view);
  } else if constexpr (std::is_same_v<M, msg::LinkColour>) {
    if (link_colour(app, m.colour)) return read_planner_run(app, services.reads, *services.session_view);
  } else if constexpr (std::is_same_v<M, msg::OpenTool>) {
    if (add_tool_pane(app, m.window, m.tool)) return read_planner_run(app, services.reads, *services.session_view);
  } else if constexpr (std::is_same_v<M, msg::ShowTool>) {
    return ensure_tool_shown(app, m.window,
                             PaneMsg{PaneMsg::Open{OpenPaneRequest{m.tool, "", {}}}});
  } else if constexpr (std::is_same_v<M, msg::NoticeAccept>) {
    app.notice_accepted = true;
    log_start_state(app);
    return read_planner_run(app, services.reads, *services.session_view);
  } else if constexpr (std::is_same_v<M, msg::NoticeDecline>) {
    startup::log_line("notice declined: closing");
    return exit_task();
  } else if constexpr (std::is_same_v<M, msg::EmailChanged>) {
    app.signin_email = std::move(m.text);
  } else if constexpr (std::is_same_v<M, msg::PasswordChanged>) {
    app.signin_password = std::move(m.text);
  } else if constexpr (std::is_same_v<M, msg::LanguageToggle>) {
    app.saved.lang = app.arabic() ? Lang::en : Lang::ar;
    return read_planner_run(app, services.reads, *services.session_view);
  } else if constexpr (std::is_same_v<M, msg::NewWindow>) {
    WinSpec spec;
    spec.w = 1000;
    spec.h = 680;
    spec.tree = pane_tree(PaneSpec{"picker", "", {}, 0});
    return open_desk_window(app, spec);
  } else if constexpr (std::is_same_v<M, msg::WindowClosed>) {
    const bool exists = app.windows.contains(m.window);
    // A snapshot younger than 3 s is kept: windows closed one after another
    // (as when the program is shut) are saved as they were before the first.
    const bool recent = app.closed_window && now - app.closed_window->at < 3'000;
    if (app.windows.size() >= 2 && exists && !app.popped_out.contains(m.window) && !recent) {
      app.closed_window = ClosedWindows{now, capture_desk_windows(app)};
    }
    if (exists && app.windows.size() == 1) save_layout_file(app);
    const bool merged = merge_popped_window(app, m.window);
    app.windows.erase(m.window);
    app.popped_out.erase(m.window);
    app.focused_pane.erase(m.window);
    if (app.windows.empty()) return exit_task();
    if (merged) return read_planner_run(app, services.reads, *services.session_view);
  } else if constexpr (std::is_same_v<M, msg::WindowMoved>) {
    // A minimised window reports (-32000, -32000): only real places are kept.
    const bool real = std::isfinite(m.x) && std::isfinite(m.y) && m.x > -10'000 && m.y > -10'000;
    if (auto it = app.windows.find(m.window); real && it != app.windows.end()) {
      it->second.x = m.x;
      it->second.y = m.y;
    }
  } else if constexpr (std::is_same_v<M, msg::WindowResized>) {
    if (auto it = app.windows.find(m.window); it != app.windows.end()) {
      it->second.w = m.width;
      it->second.h = m.height;
    }
  } else if constexpr (std::is_same_v<M, msg::WriteDone>) {
    PaneState* pane = find_pane(app, m.window, m.pane);
    if (!pane) return no_task();
    if (const auto* error = std::get_if<Error>(&m.result);
        error && error->text == kSessionExpiredMarker) {
      // The token was refused: nothing was done; renew and let the member retry.
      pane->ui.writes[m.key] = read_error(std::string(kWriteNeedsRenewal), ErrorKind::auth);
      return renewal_after_refused_token(app);
    }
    if (const auto* model = std::get_if<PaneModel>(&m.result)) {
      pane->ui.writes[m.key] = *model;
    } else {
      pane->ui.writes[m.key] = std::get<Error>(m.result);
    }
  } else if constexpr (std::is_same_v<M, msg::Pane>) {
    if (const PaneState* p = find_pane(app, m.window, m.pane);
        p && std::holds_alternative<PaneMsg::SetParam>(m.message.kind))
      note_recent_futures_root(*services.hub.levels, p->symbol);
    return handle_pane_message(app, m);
  } else if constexpr (std::is_same_v<M, msg::PaneTitle>) {
    if (PaneState* p = find_pane(app, m.window, m.pane))
      p->custom_title = std::string(utf8_first_chars(m.text, 40));
  } else if constexpr (std::is_same_v<M, msg::SymbolEdit>) {
    if (PaneState* p = find_pane(app, m.window, m.pane)) p->symbol_edit = d::upper(m.text);
  } else if constexpr (std::is_same_v<M, msg::SymbolCommit>) {
    if (PaneState* p = find_pane(app, m.window, m.pane)) {
      const std::string typed = p->symbol_edit;
      if (set_pane_symbol(app, m.window, m.pane, typed))
        return read_planner_run(app, services.reads, *services.session_view);
      p->symbol_edit = p->symbol;
    }
  } else if constexpr (std::is_same_v<M, msg::PaneTool>) {
    // A tool chosen in the pane's picker (none: back to the picker).
    if (set_pane_tool(app, m.window, m.pane, m.tool))
      return read_planner_run(app, services.reads, *services.session_view);
  } else if constexpr (std::is_same_v<M, msg::PaneFocus>) {
    if (const PaneState* p = find_pane(app, m.window, m.pane)) {
      app.focused_pane[m.window] = m.pane;
      note_recent_futures_root(*services.hub.levels, p->symbol);
    }
  } else if constexpr (std::is_same_v<M, msg::PaneMaximize>) {
    if (find_pane(app, m.window, m.pane)) app.windows[m.window].maximized = m.pane;
  } else if constexpr (std::is_same_v<M, msg::PaneRestore>) {
    if (auto it = app.windows.find(m.window); it != app.windows.end()) it->second.maximized.reset();
  } else if constexpr (std::is_same_v<M, msg::PaneDragged>) {
    if (auto it = app.windows.find(m.window); it != app.windows.end()) pane_dragged(it->second, m.drag);
  } else if constexpr (std::is_same_v<M, msg::PanePopOut>) {
    Task open = pane_pop_out(app, m.window, m.pane);
    if (!open.empty()) return batch3(std::move(open), read_planner_run(app, services.reads, *services.session_view));
  } else if constexpr (std::is_same_v<M, msg::PaneResized>) {
    if (auto it = app.windows.find(m.window); it != app.windows.end() && std::isfinite(m.ratio)) {
      const float ratio = std::clamp(m.ratio, 0.08f, 0.92f);
      ui::edit_tree(it->second.layout.root, [&](std::unique_ptr<ui::PaneNode>& tree) {
        return ui::tree_resize(*tree, ui::SplitId{m.split}, ratio);
      });
    }
  } else if constexpr (std::is_same_v<M, msg::PaneSplit>) {
    if (auto it = app.windows.find(m.window); it != app.windows.end() && split_pane(it->second, m.pane, m.axis))
      return read_planner_run(app, services.reads, *services.session_view);
  } else if constexpr (std::is_same_v<M, msg::PaneClose>) {
    if (auto it = app.windows.find(m.window); it != app.windows.end() && close_pane(it->second, m.pane)) {
      if (auto f = app.focused_pane.find(m.window); f != app.focused_pane.end() && f->second == m.pane)
        app.focused_pane.erase(f);
      return read_planner_run(app, services.reads, *services.session_view);
    }
  } else if constexpr (std::is_same_v<M, msg::SetupSave>) {
    setup_save(app);
  } else if constexpr (std::is_same_v<M, msg::SetupSaveNumbered>) {
    setup_save_numbered(app);
  } else if constexpr (std::is_same_v<M, msg::SetupDelete>) {
    setup_delete(app);
  } else if constexpr (std::is_same_v<M, msg::SetupLoad>) {
    Task loaded = setup_load(app, m.name);
    if (!loaded.empty()) return batch3(std::move(loaded), read_planner_run(app, services.reads, *services.session_view));
  } else if constexpr (std::is_same_v<M, msg::SetupName>) {
    app.setup_name = std::string(utf8_first_chars(m.text, 32));
  } else if constexpr (std::is_same_v<M, msg::PaletteOpen>) {
    app.palette = PaletteState{"", m.window, 0};
    app.desk_menu.reset();
    app.tool_menu_hover.reset();
    return Task{{task::FocusField{"palette"}}};
  } else if constexpr (std::is_same_v<M, msg::PaletteClose>) {
    app.palette.reset();
  } else if constexpr (std::is_same_v<M, msg::PaletteQuery>) {
    if (app.palette) {
      app.palette->query = std::string(utf8_first_chars(m.text, 40));
      app.palette->selected = 0;
    }
  } else if constexpr (std::is_same_v<M, msg::ChooserOpen>) {
    if (chooser_open(app, m.window, m.pane)) return Task{{task::FocusField{"picker"}}};
  } else if constexpr (std::is_same_v<M, msg::ChooserQuery>) {
    if (app.chooser) {
      std::string typed = m.text;
      std::erase_if(typed, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
      app.chooser->query = d::upper(std::string(utf8_first_chars(typed, 12)));
      app.chooser->selected = 0;
    }
  } else if constexpr (std::is_same_v<M, msg::ChooserCommit>) {
    // The chooser closes whatever is taken; a taken symbol is set on its pane
    // and the panes linked to it, and their reads start at once.
    if (const std::optional<ChooserState> chooser = std::exchange(app.chooser, std::nullopt)) {
      const std::shared_ptr<const tape::TapeStore> tape =
          services.live ? services.live->answer_tape() : nullptr;
      const std::optional<std::string> text = chooser_pick(m.suggestion, app, *chooser, tape.get());
      if (text) set_pane_symbol(app, chooser->window, chooser->pane, *text);
      return read_planner_run(app, services.reads, *services.session_view);
    }
  } else if constexpr (std::is_same_v<M, msg::EscapeKey>) {
    const bool any_open = app.palette || app.chooser || app.desk_menu || app.strip_edit;
    if (!any_open) {
      for (auto& [id, w] : app.windows) w.maximized.reset();
    }
    app.palette.reset();
    app.chooser.reset();
    app.desk_menu.reset();
    app.tool_menu_hover.reset();
    app.strip_edit.reset();
  } else if constexpr (std::is_same_v<M, msg::DeskMenuOpen>) {
    app.desk_menu = std::pair{m.kind, m.window};
    app.tool_menu_hover.reset();
  } else if constexpr (std::is_same_v<M, msg::StripEdit>) {
    app.strip_edit = m.text ? std::optional<std::string>(strip_edit_text(*m.text)) : std::nullopt;
  } else if constexpr (std::is_same_v<M, msg::StripCommit>) {
    // The editor closes either way; a new strip brings the market holds and
    // the live subscriptions along at once.
    const std::optional<std::string> text = std::exchange(app.strip_edit, std::nullopt);
    if (text && strip_commit(*services.market, *text)) return read_planner_run(app, services.reads, *services.session_view);
  } else if constexpr (std::is_same_v<M, msg::LookChange>) {
    // The theme itself is installed by the shell from the stored look.
    look_json_write(*services.look, m.change, nullptr);
    if (std::holds_alternative<OpenAppearancePanel>(m.change)) app.desk_menu.reset();
  } else if constexpr (d::kNotHandledYet<M>) {
  } else {
    static_assert(d::kNoBranch<M>, "a message kind has no branch in app_update");
  }
  return no_task();
}

Task app_update(App& app, const Services& services, Message message) {
  namespace d = app_update_detail;
  return std::visit(
      [&](auto& m) -> Task {
        using M = std::decay_t<decltype(m)>;
        // Session, answers, the live stream, upkeep ticks, replay and the
        // chain panel are handled by their features, with no clock reading.
        if constexpr (std::is_same_v<M, msg::SignInSubmit>) {
          return handle_sign_in_submit(app);
        } else if constexpr (std::is_same_v<M, msg::SignInDone>) {
          return handle_sign_in_done(app, std::move(m), services.session);
        } else if constexpr (std::is_same_v<M, msg::RefreshDone>) {
          return handle_refresh_done(app, std::move(m), services.session);
        } else if constexpr (std::is_same_v<M, msg::SignOut>) {
          return handle_sign_out(app, services.session);
        } else if constexpr (std::is_same_v<M, msg::PaneAnswer>) {
          return handle_pane_answer(app, std::move(m), services.answers);
        } else if constexpr (std::is_same_v<M, msg::FramesApplied>) {
          return handle_frames_applied(app, std::move(m), services.answers);
        } else if constexpr (std::is_same_v<M, msg::LiveEvent>) {
          return handle_live_event(app, m.event, services);
        } else if constexpr (std::is_same_v<M, msg::StatusTick>) {
          return handle_status_tick(app, services);
        } else if constexpr (std::is_same_v<M, msg::HousekeepingTick>) {
          return handle_housekeeping_tick(app, services);
        } else if constexpr (std::is_same_v<M, msg::SessionDayTick>) {
          return session_day_check(app, services);
        } else if constexpr (std::is_same_v<M, msg::Replay>) {
          return handle_replay_message(app, m, services.replay);
        } else if constexpr (std::is_same_v<M, msg::StableChain>) {
          return handle_stable_message(app, m);
        } else if constexpr (std::is_same_v<M, msg::PlanReads>) {
          return read_planner_run(app, services.reads, *services.session_view);
        } else {
          return app_update_own(app, services, m);
        }
      },
      message);
}

Task app_update(App& app, Message message) {
  static const Services kNone;
  return app_update(app, kNone, std::move(message));
}

}  // namespace kova
