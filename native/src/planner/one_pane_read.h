#pragma once
// Test helper: a signed-in app with one pane showing `tool` on `symbol`, run
// through one planner pass that must start exactly one read; the message that
// read gives back.
#include <optional>
#include <string>
#include <variant>

#include "native/src/app/app.h"
#include "native/src/app/session_view.h"
#include "native/src/planner/read_planner.h"

namespace kova {

inline std::optional<Message> one_pane_read(const ToolRef& tool, std::string symbol, const ReadServices& reads) {
  App app;
  app.access_token = "acc.ess.tok";
  app.member_email = "a@b.co";
  app.notice_accepted = true;
  PaneState& pane = app.windows[1].panes[1];
  pane.tool = tool;
  pane.symbol = std::move(symbol);
  SessionView view;
  Task t = read_planner_run(app, reads, view);
  if (t.items.size() != 1) return std::nullopt;
  return std::holds_alternative<task::Job>(t.items[0]) ? std::get<task::Job>(t.items[0]).run()
                                                       : std::get<task::Send>(t.items[0]).message;
}

}  // namespace kova
