// An SPX Options Charts pane end to end: the real boot, read planner,
// platform client over TLS and message handler against the fake data API's
// chain answers, then the view in every chart kind.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/time/date_text.h"
#include "native/src/charts/chart_sources.h"
#include "native/src/main/desk_reads_fixture.h"
#include "native/src/tools/detailed_options/detailed_options.h"
#include "native/src/ui/drawn_texts_test_support.h"
#include "testing/fakes/option_chain_answers.h"

namespace kova {
namespace {

class DetailedOptionsPaneTest : public DeskReadsFixture {
 protected:
  void SetUp() override {
    DeskReadsFixture::SetUp();
    const int64_t day = days_from_civil(2026, 3, 16);
    clock_.set_wall_ms((day * 86'400 + 15 * 3600) * 1000);
    testing::route_option_chain_answers(fakes().data_api(), testing::ChainAnswerShape{.first_expiry = day});
    PaneState& p = app().windows.begin()->second.panes[kPane];
    p.tool = tool_by_id("detailed-options");
    p.symbol = "SPX";
    ChartSources s;
    s.now_ms = [this] { return clock_.wall_ms(); };
    use_chart_sources(s);
  }
  PaneState& pane() { return app().windows.begin()->second.panes[kPane]; }
  std::vector<std::string> chain_reads() {
    std::vector<std::string> out;
    for (std::string& p : plan_and_answer("detailed-options"))
      if (p.find("accumulated-data") != std::string::npos) out.push_back(std::move(p));
    return out;
  }
  std::vector<std::string> drawn() {
    PaneState& p = pane();
    ViewCtx ctx{"detailed-options", &app().response_cache, &p.params, p.symbol, nullptr, Lang::en};
    ctx.content_width = 1400;
    ctx.content_height = 1200;
    ctx.chart_sources = chart_sources();
    return ui::drawn_texts<PaneMsg>(tools::detailed_options::detailed_options_view(ctx), {1400, 1200});
  }
  static constexpr PaneId kPane = 9002;
};

TEST_F(DetailedOptionsPaneTest, ReadsTheChainAndDrawsEveryChartKind) {
  const std::string stable =
      "/api/accumulated-data?source=stable&underlyings=SPXW&strike_range=20&expiry_range=weekly";
  EXPECT_EQ(chain_reads(), (std::vector<std::string>{stable}));
  const ReadEntry* e = entry("detailed-options", stable);
  ASSERT_TRUE(e && e->model);
  const OptionChainModel* chain = e->model->get<OptionChainModel>();
  ASSERT_TRUE(chain);
  EXPECT_EQ(chain->rows.size(), 80u);
  EXPECT_EQ(chain->spot, 6000);
  const std::pair<const char*, const char*> kinds[] = {
      {"volume", "Volume by side"},          {"sentiment", "Bullish / bearish volume"},
      {"delta", "Delta (average per strike)"}, {"gamma", "Gamma (average per strike)"},
      {"theta", "Theta (average per strike)"}, {"vega", "Vega (average per strike)"},
      {"lambda", "Lambda (average per strike)"}, {"spotGamma", "Spot gamma (index)"},
      {"kovaGamma", "KOVA gamma (total)"}};
  for (const auto& [kind, title] : kinds) {
    pane().params["chart"] = kind;
    const std::vector<std::string> t = drawn();
    EXPECT_NE(std::find(t.begin(), t.end(), title), t.end()) << kind;
    EXPECT_NE(std::find(t.begin(), t.end(), "6000.00"), t.end()) << "the chain price in the header";
  }

  // Another source reads its own path.
  pane().params["csrc"] = "zqf2";
  EXPECT_EQ(chain_reads(), (std::vector<std::string>{"/api/zqf2/accumulated-data?underlyings=SPXW&strike_range=20"}));
  const ReadEntry* z = entry("detailed-options", "/api/zqf2/accumulated-data?underlyings=SPXW&strike_range=20");
  ASSERT_TRUE(z && z->model && z->model->get<OptionChainModel>());
  EXPECT_EQ(z->model->get<OptionChainModel>()->rows.size(), 80u);
}

}  // namespace
}  // namespace kova
