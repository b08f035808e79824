#pragma once
// For planner tests: one planner pass whose every read is run (or its
// message taken) and filed in the response cache, then the clock moved past
// the longest refresh, so the next pass asks again.
#include <string>
#include <vector>

#include "native/src/app/app_clock.h"
#include "native/src/planner/read_planner.h"

namespace kova {

inline std::vector<std::string> plan_and_file_answers(App& app, ReadServices& services, SessionView& view,
                                                      ManualClock& clock) {
  std::vector<std::string> paths;
  Task t = read_planner_run(app, services, view);
  for (auto& item : t.items) {
    Message m = std::holds_alternative<task::Job>(item) ? std::get<task::Job>(item).run()
                                                        : std::get<task::Send>(item).message;
    auto& a = std::get<msg::PaneAnswer>(m);
    paths.push_back(a.path);
    cache_store_result(app.response_cache, ReadKey{a.tool, a.path}, std::move(a.answer), mono_at(app_now()));
  }
  clock.advance_ms(61'000);
  return paths;
}

}  // namespace kova
