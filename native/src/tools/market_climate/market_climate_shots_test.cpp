// Draws the pane headless loading, failed, full and empty, in both
// languages, into screenshots/market-climate-<state>-<lang>.png of the build
// folder (or $KOVA_SCREENSHOTS_DIR), for looking at them; checks only that
// each draws.
#include <gtest/gtest.h>

#include "core/json/json.h"
#include "native/src/tool/tool_ref.h"
#include "native/src/tools/market_climate/market_climate.h"
#include "native/src/ui/pane_shots.h"
#include "testing/fakes/news_answers.h"

namespace kova::tools::market_climate {
namespace {

TEST(MarketClimateShots, StatesInBothLanguages) {
  ui::theme_for_look(ui::Look{});
  const ToolRef tool = *tool_by_id("market-climate");
  const std::pair<std::string_view, std::string> answers[] = {
      {"loading", ""}, {"failed", ""}, {"full", testing::climate_full_answer()}, {"empty", "[]"}};
  const PaneParams params;
  for (const bool ar : {false, true})
    for (const auto& [state, answer] : answers) {
      ResponseCache cache;
      ReadEntry& e = cache[ReadKey{"market-climate", std::string(kClimatePath)}];
      if (state == "failed") e.error = read_error("No connection to the platform.");
      if (!answer.empty())
        e.model = std::get<PaneModel>(
            tool->parse_answer(ReadRequest{std::string(kClimatePath), 60}, *json::parse_strict(answer)));
      if (state == "loading") cache.clear();
      const ViewCtx ctx{"market-climate", &cache, &params, "", nullptr, lang_from_arabic(ar)};
      const std::string name = "market-climate-" + std::string(state) + (ar ? "-ar" : "-en") + ".png";
      EXPECT_TRUE(ui::write_view_shot(tool->view(ctx), {560, 620}, name)) << name;
    }
}

}  // namespace
}  // namespace kova::tools::market_climate
