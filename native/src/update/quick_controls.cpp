#include "native/src/update/quick_controls.h"

#include "native/src/shell/palette_results.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "core/json/pane_links.h"
#include "core/text/symbol_text.h"
#include "native/src/agents/persona_store.h"
#include "native/src/alerts/alert_state.h"
#include "native/src/desk/desk_windows.h"
#include "native/src/desk/pane_messages.h"
#include "native/src/tool/tool.h"
#include "native/src/update/symbol_setting.h"

namespace kova {
namespace {


size_t wrap_index(size_t selected, int step, size_t count) {
  const auto n = static_cast<int64_t>(std::max<size_t>(count, 1));
  const int64_t at = (static_cast<int64_t>(selected) + step) % n;
  return static_cast<size_t>(at < 0 ? at + n : at);
}

bool any_pane_shows(const App& app, std::initializer_list<std::string_view> ids) {
  for (const auto& [wid, w] : app.windows)
    for (const auto& [pid, p] : w.panes)
      if (p.tool && std::find(ids.begin(), ids.end(), p.tool->id()) != ids.end()) return true;
  return false;
}

void mark_due(App& app, std::initializer_list<std::string_view> ids) {
  for (auto& [key, entry] : app.response_cache)
    if (std::find(ids.begin(), ids.end(), key.tool_id) != ids.end()) entry.received.reset();
}

// Brings the tool into the lowest-id window when no pane shows it.
std::optional<Task> open_in_first_window(App& app, std::string_view tool,
                                         std::initializer_list<std::string_view> shown_by) {
  if (app.windows.empty() || any_pane_shows(app, shown_by)) return std::nullopt;
  return ensure_tool_shown(app, app.windows.begin()->first,
                           PaneMsg{PaneMsg::Open{OpenPaneRequest{std::string(tool), "", {}}}});
}

}  // namespace

std::vector<PaletteEntry> palette_entries(const App& app, std::string_view query, ReplayPlaying replay) {
  std::vector<PaletteEntry> out;
  for (PaletteRow& row : palette_results(query, app.lang(), replay == ReplayPlaying::yes)) {
    switch (row.kind) {
      case PaletteRow::Kind::ReplayRow: out.push_back({PaletteEntry::Kind::replay_open, ""}); break;
      case PaletteRow::Kind::ToolRow: out.push_back({PaletteEntry::Kind::tool, std::move(row.value)}); break;
      case PaletteRow::Kind::TickerRow: out.push_back({PaletteEntry::Kind::ticker, std::move(row.value)}); break;
    }
  }
  return out;
}

std::optional<PaneId> target_pane(const App& app, WindowId window) {
  const auto w = app.windows.find(window);
  if (w == app.windows.end() || w->second.panes.empty()) return std::nullopt;
  if (auto f = app.focused_pane.find(window); f != app.focused_pane.end() && w->second.panes.contains(f->second))
    return f->second;
  return w->second.panes.begin()->first;
}

bool set_pane_tool(App& app, WindowId window, PaneId pane, std::optional<ToolRef> tool) {
  PaneState* p = find_pane(app, window, pane);
  if (!p) return false;
  const PaneSpec spec{tool ? std::string(tool->id()) : std::string("picker"), p->symbol, {}, p->link};
  *p = pane_from_spec(spec);
  return true;
}

PaletteOutcome palette_choose(App& app, const std::optional<PaletteEntry>& given, ReplayPlaying replay) {
  PaletteOutcome out;
  const std::optional<PaletteState> palette = std::exchange(app.palette, std::nullopt);
  if (!palette) return out;
  std::optional<PaletteEntry> entry = given;
  if (!entry) {
    std::vector<PaletteEntry> all = palette_entries(app, palette->query, replay);
    if (palette->selected < all.size()) entry = all[palette->selected];
  }
  const std::optional<PaneId> pane = target_pane(app, palette->window);
  if (!entry || !pane) return out;
  switch (entry->kind) {
    case PaletteEntry::Kind::tool:
      if (auto tool = tool_by_id(entry->value)) out.plan = set_pane_tool(app, palette->window, *pane, tool);
      break;
    case PaletteEntry::Kind::ticker:
      out.plan = set_pane_symbol(app, palette->window, *pane, entry->value);
      break;
    case PaletteEntry::Kind::replay_open:
      out.then = msg::Replay{"open", ""};
      break;
    case PaletteEntry::Kind::replay_live:
      out.then = msg::Replay{"stop", ""};
      break;
  }
  return out;
}

void arrow_key(App& app, int step, const tape::TapeStore* tape, ReplayPlaying replay) {
  if (app.chooser) {
    const size_t n = underlying_suggestions(app, app.chooser->query, tape).size();
    app.chooser->selected = wrap_index(app.chooser->selected, step, n);
  } else if (app.palette) {
    const size_t n = palette_entries(app, app.palette->query, replay).size();
    app.palette->selected = wrap_index(app.palette->selected, step, n);
  }
}

bool chooser_open(App& app, WindowId window, PaneId pane) {
  if (!find_pane(app, window, pane)) return false;
  app.palette.reset();
  app.desk_menu.reset();
  app.tool_menu_hover.reset();
  app.focused_pane[window] = pane;
  app.chooser = ChooserState{"", window, pane, 0};
  return true;
}

bool link_colour(App& app, uint8_t colour) {
  if (!app.chooser) return false;
  PaneState* p = find_pane(app, app.chooser->window, app.chooser->pane);
  if (!p) return false;
  p->link = std::min<uint8_t>(colour, 4);
  if (p->link != 0 && !p->symbol.empty()) {
    const std::string symbol = p->symbol;
    set_pane_symbol(app, app.chooser->window, app.chooser->pane, symbol);
  }
  return true;
}

std::optional<Task> agent_post(App& app, AlertStore& alerts, const AgentPost& post, Instant now, bool& plan,
                               const PersonaConversationStore& personas) {
  plan = false;
  switch (post.kind) {
    case AgentPost::Kind::refresh:
      return refresh_alert_and_agent_answers(app, alerts);
    case AgentPost::Kind::toast: {
      const uint64_t id = app.toasts.empty() ? 1 : app.toasts.back().id + 1;
      if (app.toasts.size() >= 3) app.toasts.erase(app.toasts.begin(), app.toasts.end() - 2);
      app.toasts.push_back(Toast{post.title, post.body, id, now});
      app.next_toast_id = std::max(app.next_toast_id, id + 1);
      return no_task();
    }
    case AgentPost::Kind::agent_chart_changed:
      mark_due(app, {"agent-chart"});
      if (auto t = open_in_first_window(app, "agent-chart", {"agent-chart"})) return t;
      break;
    case AgentPost::Kind::playground_changed:
      mark_due(app, {"my-tool", "playground"});
      if (auto t = open_in_first_window(app, "playground", {"my-tool", "playground"})) return t;
      break;
    case AgentPost::Kind::lab_changed:
      mark_due(app, {"quant-lab"});
      if (post.show)
        if (auto t = open_in_first_window(app, "quant-lab", {"quant-lab"})) return t;
      break;
    case AgentPost::Kind::persona_message:
      if (mirror_persona_turns(app, post.body, personas)) save_layout_file(app);
      return no_task();
  }
  plan = true;
  return std::nullopt;
}

Task banner_open(App& app, WindowId window, uint64_t banner) {
  const auto it = std::find_if(app.banners.begin(), app.banners.end(),
                               [&](const AlertBanner& b) { return b.id == banner; });
  if (it == app.banners.end()) return no_task();
  const AlertEvent e = it->event;
  app.banners.erase(it);
  const OpenPaneRequest request = e.strike > 0 && !e.expiry.empty()
                                      ? contract_link_ref(e.ticker, e.strike, e.expiry, e.right)
                                      : OpenPaneRequest{"options-flow", e.ticker, {}};
  return ensure_tool_shown(app, window, PaneMsg{PaneMsg::Open{request}});
}

bool banner_quiet(App& app, AlertStore& alerts, uint64_t banner, Instant now) {
  const auto it = std::find_if(app.banners.begin(), app.banners.end(),
                               [&](const AlertBanner& b) { return b.id == banner; });
  if (it == app.banners.end()) return false;
  const std::string rule = it->event.rule;
  quiet_alert_rule(alerts, rule, now + kAlertQuietMs);
  std::erase_if(app.banners, [&](const AlertBanner& b) { return b.event.rule == rule; });
  return true;
}

Task open_alerts(App& app, AlertStore& alerts, WindowId window) {
  clear_alert_unread(alerts);
  app.unread_alerts = 0;
  bool shown = false;
  if (auto w = app.windows.find(window); w != app.windows.end())
    for (const auto& [pid, p] : w->second.panes) shown = shown || (p.tool && p.tool->id() == "alerts");
  if (shown) return no_task();
  return ensure_tool_shown(app, window, PaneMsg{PaneMsg::Open{OpenPaneRequest{"alerts", "", {}}}});
}

}  // namespace kova
