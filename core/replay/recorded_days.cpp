#include "core/replay/recorded_days.h"

#include <optional>
#include <thread>

#include "core/time/market_calendar.h"

namespace kova::replay {

tl::expected<std::optional<RecordedDay>, std::string> recorded_day_from(
    std::string_view asked_day, std::string_view body) {
  auto wire = read_wire_manifest(body);
  if (!wire) return tl::unexpected(std::string("the list of recorded minutes could not be read"));
  if (!wire->day.empty() && wire->day != asked_day)
    return tl::unexpected(std::string("the platform answered for another day"));
  std::vector<Minute> kept;
  size_t cursor = 0;
  while (auto m = next_valid_minute(wire->minutes, &cursor)) kept.push_back(std::move(*m));
  kept = playing_order(std::move(kept));
  if (kept.empty()) return std::optional<RecordedDay>();
  auto manifest = std::make_shared<DayManifest>();
  manifest->day = std::string(asked_day);
  manifest->minutes = std::move(kept);
  manifest->gap_count = wire->gap_count;
  RecordedDay day;
  for (const Minute& m : manifest->minutes) day.rows += m.rows;
  if (auto span = replay_bounds(*manifest)) {
    day.start_ms = span->first;
    day.end_ms = span->second;
  }
  day.manifest = std::move(manifest);
  return std::optional<RecordedDay>(std::move(day));
}

tl::expected<std::vector<RecordedDay>, std::string> list_recorded_minutes(const FetchBytes& fetch,
                                                                         Clock& clock) {
  const int64_t today = ny_day_from_ms(clock.wall_ms());
  struct Answer {
    std::string day;
    std::optional<tl::expected<std::string, FetchFailure>> result;
  };
  std::vector<Answer> answers;
  for (int64_t d = today + 1; d >= today - 6; --d) answers.push_back({day_text(d), std::nullopt});
  std::vector<std::thread> workers;
  for (Answer& a : answers) {
    try {
      workers.emplace_back([&a, &fetch] {
        try {
          a.result = fetch(manifest_path(a.day), kManifestLimit);
        } catch (...) {
          a.result.reset();
        }
      });
    } catch (...) {
      for (std::thread& t : workers) t.join();
      return tl::unexpected(std::string("The recorded sessions could not be listed."));
    }
  }
  for (std::thread& t : workers) t.join();

  std::vector<RecordedDay> out;
  std::optional<std::string> last_error;
  for (Answer& a : answers) {
    if (!a.result) continue;
    if (!*a.result) {
      if (a.result->error().status == 401) return tl::unexpected(std::string("401"));
      last_error = a.result->error().text;
      continue;
    }
    auto day = recorded_day_from(a.day, **a.result);
    if (!day) {
      last_error = day.error();
    } else if (*day) {
      out.push_back(std::move(**day));
    }
  }
  if (!out.empty() || !last_error) return out;
  return tl::unexpected(*last_error);
}

}  // namespace kova::replay
