// Draws the pane headless in its main states and both languages into
// screenshots/economic-calendar-<state>-<lang>.png of the build folder (or
// $KOVA_SCREENSHOTS_DIR), for looking at them; checks only that each draws.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/json/json.h"
#include "core/news/news_dates.h"
#include "native/src/tools/economic_calendar/economic_calendar.h"
#include "testing/fakes/calendar_answers.h"
#include "toolkit/soft/png_file.h"
#include "toolkit/soft/soft_renderer.h"
#include "toolkit/soft/surface.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widget/user_interface.h"

namespace kova::tools::economic_calendar {
namespace {

std::filesystem::path shots_dir() {
  if (const char* dir = std::getenv("KOVA_SCREENSHOTS_DIR")) return dir;
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::temp_directory_path() / "screenshots" : exe.parent_path().parent_path() / "screenshots";
}

TEST(EconomicCalendarShots, WeekTodayAndHistoryInBothLanguages) {
  ui::theme_for_look(ui::Look{});
  const int64_t now = *news::parse_date_time_secs("2025-03-06T14:10:00Z");
  const int64_t week = week_of_day(utc_day(now));
  const std::string week_path = "/api/news/terminal/calendar?week=2025-03-02";
  const std::string today_path = "/api/news/terminal/calendar/today?tz=UTC";
  const std::string hist_path = "/api/news/terminal/calendar/history?ebaseId=1007";
  ResponseCache cache;
  cache[ReadKey{"economic-calendar", week_path}].model =
      economic_calendar_parse(week_path, *json::parse_strict(testing::calendar_week_answer(week, 60, now)));
  cache[ReadKey{"economic-calendar", today_path}].model =
      economic_calendar_parse(today_path, *json::parse_strict(testing::calendar_day_answer(utc_day(now), 14, now)));
  cache[ReadKey{"economic-calendar", hist_path}].model = economic_calendar_parse(
      hist_path, *json::parse_strict(testing::calendar_history_answer(testing::HistoryShape::kLowerIsBetter, 80, now)));
  struct Shot {
    std::string name;
    PaneParams params;
    ui::Size size;
  };
  const Shot shots[] = {
      {"week", {}, {1300, 820}},
      {"week-narrow", {}, {430, 330}},
      {"today", {{"view", "today"}}, {1300, 820}},
      {"history-wide", {{"open", "1007"}}, {1300, 820}},
      {"history-narrow", {{"open", "1007"}, {"range", "all"}}, {860, 820}},
  };
  const std::filesystem::path dir = shots_dir();
  std::filesystem::create_directories(dir);
  for (const bool ar : {false, true})
    for (const Shot& s : shots) {
      ViewCtx ctx{"economic-calendar", &cache, &s.params, "", nullptr, lang_from_arabic(ar)};
      ctx.content_width = s.size.width;
      ui::Renderer r;
      ui::UserInterface<PaneMsg> pane(s.size);
      pane.rebuild(economic_calendar_view(ctx, now), r);
      pane.draw(r, ui::current_theme(), ui::InheritedStyle{ui::Color::rgb8(209, 212, 220)}, ui::Cursor::unavailable());
      ui::SoftRenderer soft;
      ui::SoftSurface surface(int(s.size.width), int(s.size.height));
      surface.present(soft, ui::Viewport{s.size, 1}, ui::Color::rgb8(19, 23, 34), r.layers().active_layers());
      const std::string name = "economic-calendar-" + s.name + (ar ? "-ar" : "-en") + ".png";
      EXPECT_TRUE(ui::write_png(dir / name, surface.buffer())) << name;
    }
}

}  // namespace
}  // namespace kova::tools::economic_calendar
