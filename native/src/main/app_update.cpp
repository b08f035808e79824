#include "native/src/main/app_update.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "native/src/agents/agents_state.h"
#include "native/src/main/app_clock.h"
#include "native/src/main/desk_windows.h"
#include "native/src/main/diag_bridge.h"
#include "native/src/main/look.h"
#include "native/src/main/start_settle.h"
#include "native/src/client/session_messages.h"
#include "native/src/planner/client_dispatch.h"
#include "native/src/planner/write_job.h"
#include "native/src/tool/tool.h"

namespace kova {

namespace app_update_detail {

std::atomic<bool> g_first_window{false};
std::atomic<bool> g_first_window_logged{false};
std::mutex g_state_mu;
std::optional<std::string> g_last_state_line;

std::string first_chars(std::string_view text, std::size_t n) {
  // Cut at a character boundary, counting UTF-8 characters.
  std::size_t chars = 0, i = 0;
  while (i < text.size() && chars < n) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    ++chars;
  }
  return std::string(text.substr(0, i));
}

std::string upper(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return std::string(s);
}

PaneState* find_pane(App& app, WindowId w, PaneId p) {
  auto wi = app.windows.find(w);
  if (wi == app.windows.end()) return nullptr;
  auto pi = wi->second.panes.find(p);
  return pi == wi->second.panes.end() ? nullptr : &pi->second;
}

PaneNode* find_split(PaneNode& n, uint64_t& index, uint64_t wanted) {
  if (n.is_leaf()) return nullptr;
  if (index++ == wanted) return &n;
  for (auto& part : n.parts) {
    if (auto* found = find_split(part, index, wanted)) return found;
  }
  return nullptr;
}

Task handle_pane(App& app, const msg::Pane& m) {
  PaneState* pane = find_pane(app, m.window, m.pane);
  if (!pane) return no_task();
  return std::visit(
      [&](const auto& k) -> Task {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, PaneMsg::SetParam>) {
          pane->params[k.key] = k.value;
        } else if constexpr (std::is_same_v<K, PaneMsg::SetParams>) {
          for (const auto& [key, value] : k.pairs) pane->params[key] = value;
        } else if constexpr (std::is_same_v<K, PaneMsg::Write>) {
          // Nothing is sent for a path the pane's tool does not claim, or
          // without a member; the pane shows why.
          const bool signed_in = !app.access_token.empty();
          if (!pane->tool || !write_action_allowed(**pane->tool, k.path, signed_in)) {
            pane->ui.writes[k.key] = std::string(kActionNotAvailable);
            return no_task();
          }
          pane->ui.writes[k.key] = WritePending{};
          Task t;
          t.items.push_back(task::Job{[key = k.key, path = k.path, body = k.body, window = m.window,
                                       id = m.pane, token = app.access_token] {
            return pane_write_job(key, path, body, window, id, token);
          }});
          return t;
        } else if constexpr (std::is_same_v<K, PaneMsg::ClearUi>) {
          pane->ui.writes.erase(k.key);
        } else if constexpr (std::is_same_v<K, PaneMsg::Batch>) {
          std::vector<Task> tasks;
          for (const auto& item : k.items) tasks.push_back(handle_pane(app, msg::Pane{m.window, m.pane, item}));
          return batch(std::move(tasks));
        } else if constexpr (std::is_same_v<K, PaneMsg::Open>) {
          PaneSpec spec{k.request.tool_id, k.request.symbol.empty() ? pane->symbol : k.request.symbol,
                        std::map<std::string, std::string>(k.request.params.begin(), k.request.params.end()),
                        pane->link};
          *pane = pane_from_spec(spec);
          return plan_reads(app);
        }
        return no_task();
      },
      m.message.kind);
}

}  // namespace app_update_detail

void mark_first_window_opened() { app_update_detail::g_first_window = true; }

void reset_start_state_log() {
  app_update_detail::g_first_window = false;
  app_update_detail::g_first_window_logged = false;
  std::lock_guard lock(app_update_detail::g_state_mu);
  app_update_detail::g_last_state_line.reset();
}

void log_start_state(const App& app) {
  if (!app_update_detail::g_first_window) return;
  const char* line = app.access_token.empty() ? "waiting: sign-in screen shown, not signed in yet"
                     : !app.notice_accepted
                         ? "waiting: legal notice shown, not yet accepted (Accept & Continue / Decline & Exit)"
                         : "notice accepted: the desk is open";
  std::lock_guard lock(app_update_detail::g_state_mu);
  if (app_update_detail::g_last_state_line == line) return;
  app_update_detail::g_last_state_line = line;
  startup::log_line(line);
}

std::string app_title(const App& app) {
  const std::string title = program_title();
  if (app.access_token.empty()) return title + " \u2014 Sign in";
  if (!app.notice_accepted) return title + " \u2014 Notice";
  return title;
}

Task app_update(App& app, Message message) {
  namespace d = app_update_detail;
  // Session, answers, the live stream, upkeep ticks, replay and the chain
  // panel belong to the client's handlers.
  if (std::optional<Task> handled = handle_client_message(app, message)) return std::move(*handled);
  const Instant now = app_now();
  return std::visit(
      [&](auto& m) -> Task {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, msg::WindowOpened>) {
          if (!d::g_first_window_logged.exchange(true)) {
            const char* screen = app.access_token.empty() ? "sign-in screen"
                                 : app.notice_accepted    ? "desk"
                                                          : "legal notice";
            startup::log_line(std::string("main window opened (") + screen + ")");
          }
          mark_first_window_opened();
          log_start_state(app);
        } else if constexpr (std::is_same_v<M, msg::BannerTick>) {
          std::erase_if(app.toasts, [&](const Toast& t) { return now - t.shown >= 12'000; });
          return refresh_alert_banners(app, true);
        } else if constexpr (std::is_same_v<M, msg::BannerDismiss>) {
          std::erase_if(app.banners, [&](const AlertBanner& b) { return b.id == m.banner; });
        } else if constexpr (std::is_same_v<M, msg::ToastDismiss>) {
          std::erase_if(app.toasts, [&](const Toast& t) { return t.id == m.toast; });
        } else if constexpr (std::is_same_v<M, msg::AgentPost>) {
          if (m.post.kind == kova::AgentPost::Kind::toast) {
            app.toasts.push_back(Toast{m.post.title, m.post.body, app.next_toast_id++, now});
            if (app.toasts.size() > 3) app.toasts.erase(app.toasts.begin());
          }
          return refresh_alert_and_agent_answers(app);
        } else if constexpr (std::is_same_v<M, msg::ShowTool>) {
          return ensure_tool_shown(app, m.window, PaneMsg{PaneMsg::Open{OpenPaneRequest{m.tool, "", {}}}});
        } else if constexpr (std::is_same_v<M, msg::NoticeAccept>) {
          app.notice_accepted = true;
          agent_port_set_signed_in(!app.access_token.empty());
          log_start_state(app);
          return plan_reads(app);
        } else if constexpr (std::is_same_v<M, msg::NoticeDecline>) {
          startup::log_line("notice declined: closing");
          return exit_task();
        } else if constexpr (std::is_same_v<M, msg::EmailChanged>) {
          app.signin_email = std::move(m.text);
        } else if constexpr (std::is_same_v<M, msg::PasswordChanged>) {
          app.signin_password = std::move(m.text);
        } else if constexpr (std::is_same_v<M, msg::LanguageToggle>) {
          app.saved.lang = app.arabic() ? "en" : "ar";
        } else if constexpr (std::is_same_v<M, msg::NewWindow>) {
          WinSpec spec;
          spec.w = 1000;
          spec.h = 680;
          spec.tree = pane_tree(PaneSpec{"picker", "", {}, 0});
          return open_desk_window(app, spec);
        } else if constexpr (std::is_same_v<M, msg::WindowClosed>) {
          const bool exists = app.windows.contains(m.window);
          if (app.windows.size() >= 2 && exists && !app.popped_out.contains(m.window)) {
            app.closed_window = ClosedWindows{now, capture_desk_windows(app)};
          }
          if (exists && app.windows.size() == 1) save_layout_file(app);
          app.windows.erase(m.window);
          app.popped_out.erase(m.window);
          app.focused_pane.erase(m.window);
          if (app.windows.empty()) return exit_task();
        } else if constexpr (std::is_same_v<M, msg::WindowMoved>) {
          if (auto it = app.windows.find(m.window); it != app.windows.end()) {
            it->second.x = m.x;
            it->second.y = m.y;
          }
        } else if constexpr (std::is_same_v<M, msg::WindowResized>) {
          if (auto it = app.windows.find(m.window); it != app.windows.end()) {
            it->second.w = m.width;
            it->second.h = m.height;
          }
        } else if constexpr (std::is_same_v<M, msg::WriteDone>) {
          PaneState* pane = d::find_pane(app, m.window, m.pane);
          if (!pane) return no_task();
          if (const auto* text = std::get_if<std::string>(&m.result); text && *text == "401") {
            // The token was refused: nothing was done; renew and let the member retry.
            pane->ui.writes[m.key] = std::string(kWriteNeedsRenewal);
            return renewal_after_refused_token(app);
          }
          if (const auto* model = std::get_if<PaneModel>(&m.result)) {
            pane->ui.writes[m.key] = *model;
          } else {
            pane->ui.writes[m.key] = std::get<std::string>(m.result);
          }
        } else if constexpr (std::is_same_v<M, msg::Pane>) {
          return d::handle_pane(app, m);
        } else if constexpr (std::is_same_v<M, msg::PaneTitle>) {
          if (PaneState* p = d::find_pane(app, m.window, m.pane)) p->custom_title = d::first_chars(m.text, 40);
        } else if constexpr (std::is_same_v<M, msg::SymbolEdit>) {
          if (PaneState* p = d::find_pane(app, m.window, m.pane)) p->symbol_edit = d::upper(m.text);
        } else if constexpr (std::is_same_v<M, msg::SymbolCommit>) {
          if (PaneState* p = d::find_pane(app, m.window, m.pane)) {
            const std::string s = d::upper(d::trimmed(p->symbol_edit));
            if (valid_symbol(s)) {
              p->symbol = s;
              p->symbol_edit = s;
              return plan_reads(app);
            }
            p->symbol_edit = p->symbol;
          }
        } else if constexpr (std::is_same_v<M, msg::PaneTool>) {
          // A tool chosen in the pane's picker (none: back to the picker).
          if (PaneState* pane = d::find_pane(app, m.window, m.pane)) {
            const PaneSpec spec{m.tool ? std::string(m.tool->id()) : std::string("picker"), pane->symbol, {},
                                pane->link};
            *pane = pane_from_spec(spec);
            return plan_reads(app);
          }
        } else if constexpr (std::is_same_v<M, msg::PaneFocus>) {
          if (d::find_pane(app, m.window, m.pane)) app.focused_pane[m.window] = m.pane;
        } else if constexpr (std::is_same_v<M, msg::PaneMaximize>) {
          if (d::find_pane(app, m.window, m.pane)) app.windows[m.window].maximized = m.pane;
        } else if constexpr (std::is_same_v<M, msg::PaneRestore>) {
          if (auto it = app.windows.find(m.window); it != app.windows.end()) it->second.maximized.reset();
        } else if constexpr (std::is_same_v<M, msg::PaneResized>) {
          if (auto it = app.windows.find(m.window); it != app.windows.end() && std::isfinite(m.ratio)) {
            uint64_t index = 0;
            if (PaneNode* n = d::find_split(it->second.layout.root, index, m.split)) {
              n->ratio = std::clamp(m.ratio, 0.08f, 0.92f);
            }
          }
        } else if constexpr (std::is_same_v<M, msg::SetupName>) {
          app.setup_name = d::first_chars(m.text, 32);
        } else if constexpr (std::is_same_v<M, msg::PaletteOpen>) {
          app.palette = PaletteState{"", m.window, 0};
        } else if constexpr (std::is_same_v<M, msg::PaletteClose>) {
          app.palette.reset();
        } else if constexpr (std::is_same_v<M, msg::PaletteQuery>) {
          if (app.palette) {
            app.palette->query = d::first_chars(m.text, 40);
            app.palette->selected = 0;
          }
        } else if constexpr (std::is_same_v<M, msg::ChooserOpen>) {
          if (d::find_pane(app, m.window, m.pane)) app.chooser = ChooserState{"", m.window, m.pane, 0};
        } else if constexpr (std::is_same_v<M, msg::ChooserQuery>) {
          if (app.chooser) {
            app.chooser->query = d::upper(d::first_chars(m.text, 12));
            app.chooser->selected = 0;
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
        } else if constexpr (std::is_same_v<M, msg::StripEdit>) {
          app.strip_edit = std::move(m.text);
        } else if constexpr (std::is_same_v<M, msg::LookChange>) {
          // The theme itself is installed by the shell from the stored look.
          look_json_write(m.change, nullptr);
          if (std::holds_alternative<OpenAppearancePanel>(m.change)) app.desk_menu.reset();
        } else if constexpr (std::is_same_v<M, msg::PlanReads>) {
          return plan_reads(app);
        }
        return no_task();
      },
      message);
}

}  // namespace kova
