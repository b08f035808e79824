#include "native/src/tools/realtime_gex/panels/net_drift_card.h"

#include <gtest/gtest.h>

#include "native/src/ui/drawn_texts_test_support.h"

namespace kova::tools::realtime_gex {
namespace {

TEST(GexNetDriftCard, DrawsHeaderLegendStripsAndMoves) {
  NetDriftPanel p;
  p.title = "NET DRIFT";
  p.subtitle = "SPY · live tape";
  p.net_text = "−$1.2M";
  p.net_colour = ui::Color::rgb8(255, 138, 133);
  p.chart = {{"Calls", ui::Color::rgb8(77, 208, 196), {{0, 1}, {60'000, 2}}},
             {"Puts", ui::Color::rgb8(255, 138, 133), {{0, 0}, {60'000, 3}}},
             {"Net", ui::Color::rgb8(66, 165, 245), {{0, 1}, {60'000, -1}}}};
  p.legend = {{"● Net −$1.2M", ui::Color::rgb8(66, 165, 245)}};
  p.net_gex = DriftSeries{"Net GEX", ui::Color::rgb8(121, 134, 203), {{0, 1}, {1, 2}}};
  p.net_gex_text = "● Net GEX $2";
  p.moves = {"10:00 GF 5790 → 5795"};
  const std::vector<std::string> t = ui::drawn_texts<PaneMsg>(net_drift_card_element(p), {300, 400});
  for (const char* want : {"NET DRIFT", "SPY · live tape", "−$1.2M", "● Net −$1.2M", "● Net GEX $2", "10:00 GF 5790 → 5795"})
    EXPECT_NE(std::find(t.begin(), t.end(), want), t.end()) << want;

  const std::vector<std::string> cell =
      ui::drawn_texts<PaneMsg>(net_drift_value_cell("SPY", "Puts, net", "p", -1500), {200, 60});
  EXPECT_EQ(cell, (std::vector<std::string>{"Puts, net", "-$1.5K"}));
}

}  // namespace
}  // namespace kova::tools::realtime_gex
