#include "native/src/desk/desk_windows.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>

#include "core/files/atomic_file.h"
#include "native/src/app/app_clock.h"
#include "native/src/alerts/alert_state.h"
#include "native/src/desk/pane_messages.h"
#include "native/src/start/diag_bridge.h"
#include "native/src/tool/tool.h"
#include "core/text/symbol_text.h"

namespace kova {

namespace desk_windows_detail {

std::mutex g_probe_mu;
DisplayProbe g_probe;
std::atomic<WindowId> g_next_window{1};

int32_t saturate(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

float clamp_size(float v, float lo, float hi) {
  if (std::isnan(v)) return lo;
  return std::clamp(v, lo, hi);
}

// Pane and split handles are given in pre-order.
std::unique_ptr<ui::PaneNode> node_from_tree(const Tree& tree, PaneLayout& layout, std::map<PaneId, PaneState>& panes) {
  if (const auto* p = std::get_if<PaneSpec>(&tree.node)) {
    const PaneId id = layout.next_pane++;
    panes[id] = pane_from_spec(*p);
    return ui::PaneNode::leaf(ui::PaneId{id});
  }
  const auto& s = std::get<SplitSpec>(tree.node);
  const ui::SplitId split{layout.next_split++};
  const Axis axis = s.horizontal ? Axis::Horizontal : Axis::Vertical;
  const float ratio = std::isnan(s.ratio) ? 0.5f : std::clamp(s.ratio, 0.08f, 0.92f);
  static const Tree kPicker{PaneSpec{"picker", "", {}, 0}};
  auto first = node_from_tree(s.parts.size() > 0 ? s.parts[0] : kPicker, layout, panes);
  auto second = node_from_tree(s.parts.size() > 1 ? s.parts[1] : kPicker, layout, panes);
  return ui::PaneNode::split(split, axis, ratio, std::move(first), std::move(second));
}

}  // namespace desk_windows_detail

PaneSpec spec_from_pane(const PaneState& p) {
  PaneSpec s;
  s.tool = p.tool ? std::string(p.tool->id()) : p.unknown_tool.value_or("picker");
  s.symbol = p.symbol;
  s.params = p.params;
  s.link = p.link;
  return s;
}

namespace desk_windows_detail {

Tree tree_from_node(const ui::PaneNode& n, const DeskWindow& w) {
  if (n.kind == ui::PaneNode::Kind::Pane) {
    auto it = w.panes.find(n.id);
    return pane_tree(it == w.panes.end() ? PaneSpec{"picker", "", {}, 0} : spec_from_pane(it->second));
  }
  return split_tree(n.axis == Axis::Horizontal, n.ratio, tree_from_node(*n.first, w), tree_from_node(*n.second, w));
}

std::size_t count_panes_in_text(const std::string& text) {
  auto saved = layout_from_json(text);
  return saved ? count_last_panes(*saved) : 0;
}

}  // namespace desk_windows_detail

void set_display_probe(DisplayProbe probe) {
  std::lock_guard lock(desk_windows_detail::g_probe_mu);
  desk_windows_detail::g_probe = std::move(probe);
}

WindowId next_window_id() { return desk_windows_detail::g_next_window.fetch_add(1); }

bool valid_symbol(std::string_view text) {
  if (text.empty() || text.size() > 12) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '^';
  });
}

PaneState pane_from_spec(const PaneSpec& spec) {
  PaneState p;
  std::string_view sym = spec.symbol;
  while (!sym.empty() && std::isspace(static_cast<unsigned char>(sym.front()))) sym.remove_prefix(1);
  while (!sym.empty() && std::isspace(static_cast<unsigned char>(sym.back()))) sym.remove_suffix(1);
  const std::string upper = ascii_upper_text(sym);
  p.symbol = valid_symbol(upper) ? upper : "SPX";
  p.symbol_edit = p.symbol;
  p.tool = tool_by_id(spec.tool);
  if (!p.tool && spec.tool != "picker") p.unknown_tool = spec.tool;
  p.params = spec.params;
  p.link = std::min<uint8_t>(spec.link, 4);
  return p;
}

PaneLayout layout_from_tree(const Tree& tree, std::map<PaneId, PaneState>& panes) {
  PaneLayout layout;
  layout.root = desk_windows_detail::node_from_tree(tree, layout, panes);
  return layout;
}

WindowSettings window_settings_for(const WinSpec& spec) {
  namespace d = desk_windows_detail;
  WindowSettings s;
  s.width = d::clamp_size(spec.w, kMinWindowW, kMaxWindowW);
  s.height = d::clamp_size(spec.h, kMinWindowH, kMaxWindowH);
  if (spec.x && spec.y && std::isfinite(*spec.x) && std::isfinite(*spec.y) && *spec.x > -10'000 &&
      *spec.y > -10'000 && std::fabs(*spec.x) <= 40'000 && std::fabs(*spec.y) <= 40'000) {
    DisplayProbe probe;
    {
      std::lock_guard lock(d::g_probe_mu);
      probe = d::g_probe;
    }
    const double scale = std::max(96.0f, probe.dpi) / 96.0;
    const double x = *spec.x, y = *spec.y;
    const int32_t left = d::saturate(x * scale + 40);
    const int32_t top = d::saturate(std::max(y * scale, -20'000.0) + 2);
    const int32_t right = d::saturate(x * scale + s.width * scale - 40);
    const int32_t bottom = d::saturate(y * scale + 28 * scale);
    if (probe.on_monitor && probe.on_monitor(left, top, right, bottom)) s.position = std::pair{*spec.x, *spec.y};
  }
  return s;
}

Task open_desk_window(App& app, const WinSpec& spec) {
  const WindowSettings settings = window_settings_for(spec);
  // Never an id the model already holds (one placed by hand, or restored).
  WindowId id = next_window_id();
  while (app.windows.contains(id)) id = next_window_id();
  DeskWindow w;
  w.layout = layout_from_tree(spec.tree, w.panes);
  w.x = spec.x;
  w.y = spec.y;
  w.w = settings.width;
  w.h = settings.height;
  app.windows[id] = std::move(w);
  return Task{{task::OpenWindow{id, settings}}};
}

Task open_desk_windows(App& app, const std::vector<WinSpec>& specs) {
  std::vector<Task> tasks;
  for (const WinSpec& s : specs) tasks.push_back(open_desk_window(app, s));
  return batch(std::move(tasks));
}

Tree tree_from_window(const DeskWindow& window) {
  return desk_windows_detail::tree_from_node(*window.layout.root, window);
}

std::vector<WinSpec> capture_desk_windows(const App& app) {
  std::vector<WinSpec> out;
  for (const auto& [id, w] : app.windows) {
    WinSpec s;
    s.x = w.x;
    s.y = w.y;
    s.w = w.w;
    s.h = w.h;
    s.tree = tree_from_window(w);
    out.push_back(std::move(s));
  }
  return out;
}

void save_layout_file(App& app) {
  const Instant now = app_now();
  if (!app.access_token.empty() && !app.windows.empty()) {
    auto windows = capture_desk_windows(app);
    if (app.closed_window && now - app.closed_window->at < 3'000) windows = app.closed_window->windows;
    app.saved.last = std::move(windows);
  }
  if (app.closed_window && now - app.closed_window->at >= 3'000) app.closed_window.reset();
  std::string_view name = app.setup_name;
  while (!name.empty() && std::isspace(static_cast<unsigned char>(name.front()))) name.remove_prefix(1);
  while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.remove_suffix(1);
  app.saved.desk = std::string(name);
  std::string text = layout_to_json(app.saved);
  if (text == app.saved_layout_text) return;
  if (app.settings_dir.empty()) return;
  const auto path = app.settings_dir / "layout.json";
  if (app.layout_unreadable) {
    // The unreadable file is kept as layout.bad before it is replaced.
    if (!set_aside_bad_file(path, SetAside::copy) && std::filesystem::exists(path)) return;
    app.layout_unreadable = false;
  }
  bool has_content = false;
  for (char c : app.saved_layout_text) has_content = has_content || !std::isspace(static_cast<unsigned char>(c));
  if (has_content) {
    namespace d = desk_windows_detail;
    if (d::count_panes_in_text(text) < d::count_panes_in_text(app.saved_layout_text)) {
      (void)write_file_atomic(app.settings_dir / "layout.prev.json", app.saved_layout_text);
    }
  }
  if (auto written = write_file_atomic(path, text); written) {
    app.saved_layout_text = std::move(text);
  } else {
    startup::diag("layout", "layout.json not saved: " + written.error().text);
  }
}

bool split_leaf(PaneLayout& layout, PaneId pane, Axis axis, PaneId added, bool added_first) {
  const ui::SplitId split{layout.next_split};
  const bool done = ui::edit_tree(layout.root, [&](std::unique_ptr<ui::PaneNode>& tree) {
    return ui::tree_split(tree, ui::PaneId{pane}, axis, ui::PaneId{added}, split, added_first);
  });
  if (done) ++layout.next_split;
  return done;
}

bool add_tool_pane(App& app, WindowId window, const std::string& tool) {
  auto it = app.windows.find(window);
  if (it == app.windows.end()) return false;
  DeskWindow& w = it->second;
  for (const auto& [id, p] : w.panes)
    if (p.tool && p.tool->id() == tool) return false;
  // Beside the focused pane, else the first pane down the first parts.
  PaneId target = w.layout.root->first_pane().value;
  if (auto f = app.focused_pane.find(window);
      f != app.focused_pane.end() && ui::tree_contains(*w.layout.root, ui::PaneId{f->second}))
    target = f->second;
  const PaneId id = w.layout.next_pane++;
  w.panes[id] = pane_from_spec(PaneSpec{tool, "", {}, 0});
  split_leaf(w.layout, target, Axis::Horizontal, id);
  w.maximized.reset();
  app.focused_pane[window] = id;
  return true;
}

Task ensure_tool_shown(App& app, WindowId window, PaneMsg message) {
  auto it = app.windows.find(window);
  if (it == app.windows.end() || it->second.panes.empty()) return no_task();
  const auto& panes = it->second.panes;
  PaneId chosen = panes.begin()->first;
  if (const auto* open = std::get_if<PaneMsg::Open>(&message.kind)) {
    for (const auto& [id, p] : panes) {
      if (!p.tool || p.tool->id() != open->request.tool_id) {
        chosen = id;
        break;
      }
    }
  }
  return handle_pane_message(app, msg::Pane{window, chosen, std::move(message)});
}

Task refresh_alert_banners(App& app, AlertStore& alerts, bool full) {
  const Instant now = app_now();
  std::erase_if(app.banners, [&](const AlertBanner& b) { return now - b.shown >= 12'000; });
  auto events = alert_events_matching(alerts, app.alert_revision_seen);
  if (!events.empty()) {
    app.alert_events_pending = true;
    for (const auto& e : events) {
      app.alert_revision_seen = std::max(app.alert_revision_seen, e.seq);
      if (e.quieted || alert_rule_quiet(alerts, e.event.rule, now)) continue;
      app.banners.push_back(AlertBanner{e.event, now, e.seq});
    }
    if (app.banners.size() > 3) app.banners.erase(app.banners.begin(), app.banners.end() - 3);
    bool alerts_shown = false;
    for (const auto& [wid, w] : app.windows) {
      for (const auto& [pid, p] : w.panes) alerts_shown = alerts_shown || (p.tool && (*p.tool)->shows_alerts());
    }
    if (alerts_shown) clear_alert_unread(alerts);
  }
  app.unread_alerts = alert_unread_count(alerts);
  if (full && app.alert_events_pending) {
    app.alert_events_pending = false;
    return refresh_alert_and_agent_answers(app, alerts);
  }
  return no_task();
}

Task refresh_alert_and_agent_answers(App& app, AlertStore& alerts) {
  for (auto& [key, entry] : app.response_cache) {
    const std::optional<ToolRef> tool = tool_by_id(key.tool_id);
    if (tool && (*tool)->follows_alerts()) entry.received.reset();
  }
  app.alerts_enabled = alerts_any_enabled(alerts).first;
  return plan_reads_task();
}


}  // namespace kova
