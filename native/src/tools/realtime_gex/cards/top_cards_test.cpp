#include "native/src/tools/realtime_gex/cards/top_cards.h"

#include <gtest/gtest.h>

#include "native/src/tools/realtime_gex/cards/pane_driver_for_tests.h"
#include "toolkit/widget/text.h"

namespace kova::tools::realtime_gex {
namespace {

using testing_support::PaneDriver;

constexpr int64_t kNow = 1'765'900'000'000;

TEST(GexTopCards, EventMarksBySetting) {
  const std::string long_title(60, 'x');
  const std::vector<TopCardEvent> events = {
      {1, 2, kNow - 1000, long_title, 0.5, {}, {}},
      {1, 1, kNow, "quiet", 0.1, {}, {}},
      {0, 3, kNow + 7'200'000, "CPI", 0, {}, {}},
      {0, 3, kNow + 7'200'001, "PPI", 0, {}, {}},
      {2, 3, kNow, "ACME", 0, {}, {}},
  };
  const std::vector<GexEventMark> all = gex_event_marks(events, "all", kNow);
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(*all[0].title, "News · Vexil: " + std::string(40, 'x') + "…");
  EXPECT_FALSE(all[1].title) << "a statement of impact 1";
  EXPECT_EQ(all[2].width, 2.0f);
  EXPECT_EQ(all[4].style, 1);
  EXPECT_EQ(all[0].style, 2);
  const std::vector<GexEventMark> essential = gex_event_marks(events, "", kNow);
  ASSERT_EQ(essential.size(), 1u) << "high-impact releases within two hours";
  EXPECT_EQ(essential[0].item, 2);
  EXPECT_TRUE(gex_event_marks(events, "off", kNow).empty());

  const std::pair<int64_t, int> readings[] = {{33, 3}, {32, 0}, {55, 4}, {54, 3}, {75, 5}, {74, 4}};
  for (const auto& [r, want] : readings) EXPECT_EQ(gauge_reading_level(r), want) << r;
  const std::pair<double, int> risks[] = {{0.9, 5}, {0.8, 4}, {0.66, 3}, {0.33, 2}, {0.32, 1}};
  for (const auto& [r, want] : risks) EXPECT_EQ(statement_risk_level(r), want) << r;
}

TEST(GexTopCards, StackBySizeAndStatementCard) {
  const PaneParams params{{"vexilcard", "on"}};
  TopCardsInputs in;
  in.params = &params;
  in.now_ms = kNow;
  in.gauge.state = 1;
  in.gauge.reading = 20;
  in.gauge.text = "Calm";
  in.gauge.climate = "calm";
  TopCardEvent statement{1, 2, kNow - 3'600'000, "Remarks", 0.4, {{"index", 255}, {"gold", 1}}, {}};
  in.events_en = {statement};
  in.events_local = in.events_en;
  in.tape = [] { return std::optional<ToolElement>(ui::Text<PaneMsg>("TAPE").size(10)); };
  struct Case {
    float height;
    bool chips, tape, card;
  };
  const Case cases[] = {{430, false, false, false}, {800, true, true, false}, {820, true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    in.height = c.height;
    GexTopCards out = gex_top_cards(in);
    if (!c.chips && !c.card && c.height < 640) {
      EXPECT_FALSE(out.cards);
      continue;
    }
    ASSERT_TRUE(out.cards);
    PaneDriver d(std::move(*out.cards), {1000, c.height});
    EXPECT_EQ(d.text("Calm · 20").has_value(), c.chips);
    EXPECT_EQ(d.text("TAPE").has_value(), c.tape);
    EXPECT_EQ(d.text("VEXIL · Statement & impact").has_value(), c.card);
    if (c.card) {
      for (std::string_view t : {"IMPACT 2/5", "Hair down", "Statement live 60 min. Expect moves to extend.",
                                 "▼ Risk-off", "SPX ▼", "XAU ▲", "OIL –"})
        EXPECT_TRUE(d.text(t)) << t << testing::PrintToString(d.strings());
    }
  }
  // 1 ms later the statement is quiet (the reading is under 33).
  in.now_ms = kNow + 1;
  PaneDriver later(std::move(*gex_top_cards(in).cards), {1000, 820});
  EXPECT_TRUE(later.text("No statement. Quiet for 60 min."));
  // Pressing the gauge chip opens or closes the card.
  const std::vector<PaneMsg> sent = later.click_text("Calm · 20");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(std::get<PaneMsg::SetParam>(sent[0].kind).value, "off");
}

}  // namespace
}  // namespace kova::tools::realtime_gex
