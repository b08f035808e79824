// Draws the pane headless loading, with 60 headlines, filtered to nothing
// and empty, in both languages, into screenshots/news-feed-<state>-<lang>.png
// of the build folder (or $KOVA_SCREENSHOTS_DIR), for looking at them;
// checks only that each draws.
#include <gtest/gtest.h>

#include "core/json/json.h"
#include "native/src/tool/tool_ref.h"
#include "native/src/tools/news_feed/news_feed.h"
#include "native/src/ui/pane_shots.h"
#include "platform/clock.h"
#include "testing/fakes/news_answers.h"

namespace kova::tools::news_feed {
namespace {

TEST(NewsFeedShots, StatesInBothLanguages) {
  ui::theme_for_look(ui::Look{});
  const ToolRef tool = *tool_by_id("news-feed");
  const int64_t now = 1'710'072'000;  // Sunday 2024-03-10 12:00 UTC
  const ManualClock clock(now * 1'000'000);
  struct Shot {
    std::string_view state;
    size_t items;  // SIZE_MAX: no answer
    PaneParams params;
    ui::Size size;
  };
  const Shot shots[] = {
      {"loading", SIZE_MAX, {}, {900, 700}},
      {"feed", 60, {}, {900, 700}},
      {"feed-narrow", 60, {{"topics", "FX|Energy"}, {"impact", "high"}}, {400, 600}},
      {"no-match", 60, {{"search", "no such words"}}, {900, 400}},
      {"empty", 0, {}, {900, 400}},
  };
  for (const bool ar : {false, true})
    for (const Shot& s : shots) {
      ResponseCache cache;
      const Lang lang = lang_from_arabic(ar);
      const std::string path = news_feed_reads(ReadParams{"", &s.params, lang}).path;
      if (s.items != SIZE_MAX)
        cache[ReadKey{"news-feed", path}].model = std::get<PaneModel>(tool->parse_answer(
            ReadRequest{path, 30}, *json::parse_strict(testing::news_feed_answer(s.items, now - 300, ar))));
      ViewCtx ctx{"news-feed", &cache, &s.params, "", nullptr, lang};
      ctx.content_width = s.size.width;
      ctx.wall_clock = &clock;
      const std::string name = "news-feed-" + std::string(s.state) + (ar ? "-ar" : "-en") + ".png";
      EXPECT_TRUE(ui::write_view_shot(tool->view(ctx), s.size, name)) << name;
    }
}

}  // namespace
}  // namespace kova::tools::news_feed
