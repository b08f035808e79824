#pragma once
// For planner tests: one planner pass whose every read is run (or its
// message taken) and filed in the response cache, then the clock moved past
// the longest refresh, so the next pass asks again.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.h"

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

// Points the platform road at a fake: each read is answered with the tool's
// model of `text_for(path)`'s JSON text, or "No answer for {path}" when it
// gives none.
inline void answer_platform_reads_with(ReadServices& services,
                                       std::function<std::optional<std::string>(std::string_view path)> text_for) {
  for (ReadSource& road : services.sources) {
    if (!road.prefix.empty()) continue;
    road.start = [text_for](const ReadStart& r, ReadEntry&) -> task::Item {
      const std::optional<std::string> text = text_for(r.path);
      ModelOrError answer = read_error("No answer for " + r.path);
      if (text) answer = r.tool->parse_answer(ReadRequest{r.path, r.refresh_secs}, *json::parse_strict(*text));
      return task::Send{msg::PaneAnswer{std::string(r.tool.id()), r.path, r.refresh_secs, std::move(answer)}};
    };
  }
}

}  // namespace kova
