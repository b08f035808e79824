#include "native/src/desk/desk_setups.h"

#include <algorithm>

#include "core/text/utf8.h"
#include "core/text/white_space.h"
#include "native/src/desk/desk_windows.h"

namespace kova {
namespace desk_setups_detail {

void set_status(App& app, bool saved) {
  if (saved) {
    app.desk_status = app.arabic() ? "تم حفظ الإعداد." : "Setup saved.";
  } else {
    app.desk_status = app.arabic() ? "اكتب اسماً للإعداد أولاً." : "Type a name for the setup first.";
  }
}

}  // namespace desk_setups_detail

std::optional<PaneId> split_pane(DeskWindow& w, PaneId pane, Axis axis) {
  if (w.panes.size() >= kMaxPanesPerWindow || !w.panes.contains(pane)) return std::nullopt;
  if (!ui::tree_contains(*w.layout.root, ui::PaneId{pane})) return std::nullopt;
  const PaneId id = w.layout.next_pane++;
  PaneState fresh;
  fresh.symbol = "SPX";
  fresh.symbol_edit = "SPX";
  w.panes[id] = std::move(fresh);
  split_leaf(w.layout, pane, axis, id);
  w.maximized.reset();
  return id;
}

bool close_pane(DeskWindow& w, PaneId pane) {
  if (w.panes.size() < 2 || !w.panes.contains(pane)) return false;
  if (!ui::edit_tree(w.layout.root, [&](std::unique_ptr<ui::PaneNode>& tree) {
        return ui::tree_remove(tree, ui::PaneId{pane}).has_value();
      }))
    return false;
  w.panes.erase(pane);
  if (w.maximized == pane) w.maximized.reset();
  return true;
}

void setup_save(App& app) {
  const std::string name(trim_white_space(app.setup_name));
  std::vector<WinSpec> windows = capture_desk_windows(app);
  bool saved = false;
  if (!name.empty() && utf8_count(name) <= 32 && !windows.empty()) {
    auto& setups = app.saved.setups;
    auto it = std::find_if(setups.begin(), setups.end(), [&](const Setup& s) { return s.name == name; });
    if (it != setups.end()) {
      it->windows = std::move(windows);
      saved = true;
    } else if (setups.size() < kMaxSetups) {
      setups.push_back(Setup{name, std::move(windows)});
      saved = true;
    }
  }
  if (saved) app.setup_name = name;
  desk_setups_detail::set_status(app, saved);
  save_layout_file(app);
}

void setup_save_numbered(App& app) {
  for (size_t n = 1;; ++n) {
    std::string name = "Desk " + std::to_string(n);
    const bool taken = std::any_of(app.saved.setups.begin(), app.saved.setups.end(),
                                   [&](const Setup& s) { return s.name == name; });
    if (!taken) {
      app.setup_name = std::move(name);
      break;
    }
  }
  setup_save(app);
}

void setup_delete(App& app) {
  const std::string name(trim_white_space(app.setup_name));
  std::erase_if(app.saved.setups, [&](const Setup& s) { return s.name == name; });
  app.setup_name.clear();
  save_layout_file(app);
}

Task setup_load(App& app, const std::string& name) {
  app.palette.reset();
  app.desk_menu.reset();
  app.tool_menu_hover.reset();
  auto it = std::find_if(app.saved.setups.begin(), app.saved.setups.end(),
                         [&](const Setup& s) { return s.name == name; });
  if (it == app.saved.setups.end()) return no_task();
  const std::vector<WinSpec> specs = it->windows;
  std::vector<WindowId> old;
  for (const auto& [id, w] : app.windows) old.push_back(id);
  // The new windows open while the old ones are still held, so none takes an
  // old one's id (the closes below name the old windows only).
  Task opens = open_desk_windows(app, specs);
  for (WindowId id : old) {
    app.windows.erase(id);
    app.focused_pane.erase(id);
    app.popped_out.erase(id);
  }
  for (WindowId id : old) opens.items.push_back(task::CloseWindow{id});
  app.setup_name = name;
  app.desk_status.clear();
  return opens;
}

}  // namespace kova
