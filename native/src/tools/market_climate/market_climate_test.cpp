#include "native/src/tools/market_climate/market_climate.h"

#include <gtest/gtest.h>

#include "core/json/json.h"
#include "native/src/shell/text_widgets.h"
#include "native/src/tool/tool_ref.h"
#include "toolkit/widget/user_interface.h"

namespace kova::tools::market_climate {
namespace {

TEST(MarketClimate, NumberTextsAndColours) {
  const std::pair<double, std::string_view> pcts[] = {
      {0.42, "+0.42%"}, {-1.1, "-1.10%"}, {-0.0, "+0.00%"}, {0.0, "+0.00%"},
      {0.125, "+0.12%"}, {-0.001, "-0.00%"}, {10.000000000000009, "+10.00%"}};
  for (const auto& [x, want] : pcts) EXPECT_EQ(signed_pct_text(x), want) << x;
  EXPECT_EQ(regime_color("calm"), shell_colors::kTeal);
  EXPECT_EQ(regime_color("panic"), shell_colors::kRed);
  EXPECT_EQ(regime_color("stressed"), shell_colors::kRed);
  EXPECT_EQ(regime_color("Calm"), shell_colors::kAmber);
  EXPECT_EQ(regime_color(""), shell_colors::kAmber);
}

TEST(MarketClimate, ToolAndViewStates) {
  const std::optional<ToolRef> tool = tool_by_id("climate");
  ASSERT_TRUE(tool) << "the old id opens the pane";
  EXPECT_EQ((*tool)->id(), "market-climate");
  EXPECT_EQ((*tool)->title(Lang::ar), "مناخ السوق");
  const PaneParams params;
  EXPECT_EQ((*tool)->reads(ReadParams{"", &params, Lang::en}),
            (std::vector<ReadRequest>{{"/api/edge/climate", 60}}));

  const auto rows_of = [&](const ResponseCache& cache) {
    ui::Renderer r;
    ui::UserInterface<PaneMsg> pane({500, 600});
    pane.rebuild((*tool)->view(ViewCtx{"market-climate", &cache, &params, "", nullptr, Lang::en}), r);
    // The rows of the first box with more than one child (a note is one).
    const ui::LayoutBox* b = &pane.layout();
    while (b->children.size() == 1) b = &b->children[0];
    return std::max<size_t>(1, b->children.size());
  };
  ResponseCache cache;
  EXPECT_EQ(rows_of(cache), 1u) << "the loading note";
  const ParsedAnswer parsed = (*tool)->parse_answer(
      ReadRequest{"/api/edge/climate", 60},
      *json::parse_strict(R"({"regime":{"label":"calm","reasons":["r1","r2"]},
          "tape":{"SPX":{"level":1,"change_pct":2,"prev_close":1}},
          "vol_indices":{"VIX":{"close":3},"VXN":{"close":4}}})"));
  ReadEntry& e = cache[ReadKey{"market-climate", "/api/edge/climate"}];
  e.model = std::get<PaneModel>(parsed);
  e.error = "No connection to the platform.";
  // Regime row, two reasons, one tape row, the header and two index rows:
  // the held model wins over a later refresh's failure.
  EXPECT_EQ(rows_of(cache), 7u);
  e.model = PaneModel::make(std::string("other"));
  const ModelLookup<news::ClimateModel> wrong =
      typed_answer<news::ClimateModel>(Answers{"market-climate", &cache}, kClimatePath);
  EXPECT_EQ(wrong.error, kWrongModelType);
  // An array answer is an empty model: regime row and the header row only.
  e.model = std::get<PaneModel>(
      (*tool)->parse_answer(ReadRequest{"/api/edge/climate", 60}, *json::parse_strict("[1]")));
  EXPECT_EQ(rows_of(cache), 2u);
}

}  // namespace
}  // namespace kova::tools::market_climate
