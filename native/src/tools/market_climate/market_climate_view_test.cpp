// The pane's drawn texts, colours and places for the answers' edge cases, in
// both languages.
#include <gtest/gtest.h>

#include "core/json/json.h"
#include "core/text/symbol_text.h"
#include "native/src/shell/text_widgets.h"
#include "native/src/tool/tool_ref.h"
#include "native/src/tools/market_climate/market_climate.h"
#include "native/src/ui/drawn_texts.h"
#include "testing/fakes/news_answers.h"

namespace kova::tools::market_climate {
namespace {

namespace sc = shell_colors;

// The pane drawn at 600 x 900 over one answer.
struct ClimateDrawn {
  ResponseCache cache;
  PaneParams params;
  std::optional<ui::DrawnView<PaneMsg>> drawn;
  ClimateDrawn(std::string_view answer, Lang lang) {
    const ToolRef tool = *tool_by_id("market-climate");
    cache[ReadKey{"market-climate", std::string(kClimatePath)}].model = std::get<PaneModel>(
        tool->parse_answer(ReadRequest{std::string(kClimatePath), 60}, *json::parse_strict(answer)));
    drawn.emplace(tool->view(ViewCtx{"market-climate", &cache, &params, "", nullptr, lang}), ui::Size{600, 900});
  }
  std::vector<std::string> lines() const { return drawn->lines(); }
  ui::DrawnText text(std::string_view s) const {
    const std::optional<ui::DrawnText> t = drawn->text(s);
    EXPECT_TRUE(t) << s;
    return t.value_or(ui::DrawnText{});
  }
};

TEST(MarketClimateView, EdgeCasesAsDrawn) {
  struct Case {
    std::string_view name, answer;
    Lang lang;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"an array answer: header row only", "[1,2]", Lang::en, {"Close | Day | Year pct"}},
      {"a bare string, Arabic header", R"("calm")", Lang::ar, {"الإغلاق | اليوم | مئين السنة"}},
      {"tape members in byte order, dropped members, numeric texts, previous closes",
       R"({"regime":{"label":"Calm","reasons":["r {0} one",7,"two"]},"vol_indices":{"term":{"shape":"flat"}},
           "tape":{"spx":{"level":1,"change_pct":0},"SPX":{"level":"5012.3","change_pct":"+0.5"},
                   "RUT":{"level":5050,"change_pct":-3,"prev_close":5000,"prev_close_date":"2026-03-13"},
                   "NDX":{"level":10,"change_pct":-1.1,"prev_close":0,"prev_close_date":"2026-03-13"},
                   "DJI":{"level":1,"prev_close":1},"ES":{"level":"5x","change_pct":1},"NQ":[1]}})",
       Lang::en,
       {"CALM | flat", "r {0} one", "two", "NDX | 10.00 | -1.10%", "RUT | 5050.00 | +1.00% | vs 5000.00 2026-03-13",
        "SPX | 5012.30 | +0.50%", "spx | 1.00 | +0.00%", "Close | Day | Year pct"}},
      {"volatility rows in the fixed order, derived from the tape's previous close",
       R"({"tape":{"VIX":{"level":22,"change_pct":1,"prev_close":20,"prev_close_date":"d"}},
           "vol_indices":{"OVX":{"close":30},"VIX":{"close":22,"change_1d_pct":-3,"pct_252":87.5},
                          "VIX1D":{"close":"12.5"},"SKEW":{"close":140,"change_1d_pct":-0.0,"pct_252":12.5}}})",
       Lang::ar,
       // Latin runs in an Arabic line are isolated.
       {"VIX | 22.00 | +10.00% | مقابل 20.00 \u2068d\u2069", "الإغلاق | اليوم | مئين السنة", "VIX1D | 12.50 | +0.00% | 0",
        "VIX | 22.00 | +10.00% | 88", "SKEW | 140.00 | +0.00% | 12"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ClimateDrawn(c.answer, c.lang).lines(), c.lines);
  }
}

TEST(MarketClimateView, SizesColoursAndColumns) {
  const ClimateDrawn d(R"({"regime":{"label":"calm","reasons":["why"]},"vol_indices":{"term":{"shape":"contango"},
      "VIX":{"close":22,"change_1d_pct":10,"pct_252":80},"VVIX":{"close":90,"change_1d_pct":-2,"pct_252":50}},
      "tape":{"SPX":{"level":5050,"change_pct":1,"prev_close":5100,"prev_close_date":"2026-03-13"},
              "RUT":{"level":2000,"change_pct":0.5}}})",
                       Lang::en);
  struct Want {
    std::string_view text;
    float size;
    ui::Color color;
  };
  const Want wants[] = {
      {"CALM", 16, sc::kTeal},      {"contango", 12, sc::kMuted},   {"why", 12, sc::kMuted},
      {"SPX", 13, sc::kLight},      {"5050.00", 13, sc::kLight},    {"-0.98%", 13, sc::kRed},
      {"+0.50%", 13, sc::kTeal},    {"vs 5100.00 2026-03-13", 11, sc::kMuted},
      {"Close", 11, sc::kMuted},    {"Year pct", 11, sc::kMuted},   {"VIX", 12, sc::kSoft},
      {"22.00", 12, sc::kLight},    {"+10.00%", 12, sc::kRed},      {"-2.00%", 12, sc::kTeal},
      {"80", 12, sc::kMuted},
  };
  for (const Want& w : wants) {
    SCOPED_TRACE(w.text);
    const ui::DrawnText t = d.text(w.text);
    EXPECT_EQ(t.size, w.size);
    EXPECT_EQ(t.color, w.color);
  }
  // Columns: name 64 wide, level 90, then the change, 8 apart.
  const float left = d.text("SPX").box.x;
  EXPECT_NEAR(d.text("5050.00").box.x, left + 72, 0.5f);
  EXPECT_NEAR(d.text("-0.98%").box.x, left + 72 + 98, 0.5f);
  EXPECT_NEAR(d.text("Close").box.x, left + 72, 0.5f);
  EXPECT_NEAR(d.text("Day").box.x, left + 72 + 98, 0.5f);
  EXPECT_NEAR(d.text("Year pct").box.x, left + 72 + 98 + 78, 0.5f);

  for (const auto& [label, color] : {std::pair{"panic", sc::kRed}, {"stressed", sc::kRed}, {"Calm", sc::kAmber},
                                     {"warming", sc::kAmber}}) {
    const std::string answer = std::string(R"({"regime":{"label":")") + label + "\"}}";
    const ClimateDrawn r(answer, Lang::en);
    EXPECT_EQ(r.text(to_upper_text(label)).color, color) << label;
  }
}

TEST(MarketClimateView, FullAnswerInArabic) {
  const ClimateDrawn d(testing::climate_full_answer(), Lang::ar);
  const std::vector<std::string> lines = d.lines();
  ASSERT_EQ(lines.size(), 1u + 6 + 8 + 1 + 9);
  EXPECT_EQ(lines[0], "STRESSED | contango");
  EXPECT_EQ(d.text("STRESSED").color, sc::kRed);
  EXPECT_EQ(lines[7], "DJI | 38902.10 | -0.20% | مقابل 38980.00 2026-03-13");
  EXPECT_EQ(lines[9], "ES | 5030.50 | -0.35%") << "no previous close: the served change";
  EXPECT_EQ(lines[15], "الإغلاق | اليوم | مئين السنة");
  EXPECT_EQ(lines[16], "VIX1D | 21.30 | +12.50% | 88");
  EXPECT_EQ(lines[18], "VIX | 18.60 | +6.10% | 81") << "the tape's previous close decides";
  EXPECT_EQ(lines.back(), "SKEW | 141.20 | -0.60% | 55");
}

}  // namespace
}  // namespace kova::tools::market_climate
