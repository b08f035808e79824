#include "native/src/tools/gamma_shift/gamma_shift.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include "core/chain/chain_answer.h"
#include "core/greeks/greeks_board.h"
#include "core/time/date_text.h"

namespace kova::tools::gamma_shift {
namespace {

TEST(GammaShiftReads, PathOfTheParameters) {
  struct Case {
    PaneParams params;
    const char* path;
  };
  for (const Case& c : std::vector<Case>{
           {{}, "/api/edge/gamma-shift?symbol=SPX&days=5&scope=front"},
           {{{"days", "3"}, {"scope", "Week"}}, "/api/edge/gamma-shift?symbol=SPX&days=5&scope=front"},
           {{{"days", "20"}, {"scope", "week"}, {"session", "2025-03-14"}},
            "/api/edge/gamma-shift?symbol=SPX&days=20&scope=week&session=2025-03-14"},
           {{{"session", "2025/03/14"}}, "/api/edge/gamma-shift?symbol=SPX&days=5&scope=front"},
           {{{"session", "2025-3-14"}}, "/api/edge/gamma-shift?symbol=SPX&days=5&scope=front"},
           {{{"session", "latest"}}, "/api/edge/gamma-shift?symbol=SPX&days=5&scope=front"},
       })
    EXPECT_EQ(gamma_shift_path(ReadParams{"SPX", &c.params}).path, c.path);
  const PaneParams none;
  const std::vector<ReadRequest> reads = gamma_shift_reads(ReadParams{"SPX", &none});
  ASSERT_EQ(reads.size(), 4u);
  const std::string chain =
      "/api/accumulated-data?source=stable&underlyings=SPXW&strike_range=all&expiry_range=weekly&fields=standard";
  EXPECT_EQ(reads[1].path, chain);
  EXPECT_EQ(reads[3].path, fmt::format("core:greeks?symbol=SPX&seed={:x}", text_fingerprint(chain)));
  EXPECT_TRUE(gamma_shift_reads(ReadParams{"SPX&days=1", &none}).empty());
  EXPECT_EQ(std::get<Error>(gamma_shift_parse_answer(reads[0].path, boost::json::parse(R"({"ok":false})"))).text,
            "The levels could not be read.");
}

TEST(GammaShiftTexts, ValuesChangesAndLegend) {
  struct Case {
    std::optional<double> v;
    size_t key;
    const char* text;
  };
  for (const Case& c : std::vector<Case>{{5800, 6, "5800"},      {5800.25, 6, "5800"},   {1234.6, 3, "1235"},
                                         {412.25, 2, "412.25"},  {412, 2, "412"},        {5800, 1, "5800.00"},
                                         {2.34e9, 9, "2.34"},    {std::nullopt, 4, "\u2013"}})
    EXPECT_EQ(level_value_text(c.v, c.key), c.text) << c.text;
  EXPECT_EQ(signed_change_text(-4.25, 0), "\u22124.25");
  EXPECT_EQ(signed_change_text(0.0, 0), "0");
  EXPECT_EQ(signed_change_text(1.5e8, 9), "+0.15");

  std::array<bool, kShiftPointLevels> vgf = shown_levels("vgf");
  EXPECT_TRUE(vgf[0] && vgf[5]);
  EXPECT_FALSE(vgf[1] || vgf[6]);
  EXPECT_EQ(toggled_levels(vgf, 5), "none");
  const auto none = shown_levels("none");
  EXPECT_EQ(toggled_levels(none, 1), "gamma_flip");
  const auto spaced = shown_levels("gamma_flip, vmax");
  EXPECT_TRUE(spaced[1]);
  EXPECT_FALSE(spaced[2]) << "the second piece begins with a space";
  const auto defaults = shown_levels("");
  EXPECT_FALSE(defaults[5]) << "VGF is off by default";
  EXPECT_TRUE(defaults[8]);
}

GreeksRow gs_row(int64_t day, double strike, uint8_t right, double iv) {
  GreeksRow r;
  r.expiry_day = day;
  r.strike = strike;
  r.right = right;
  r.iv = iv;
  r.gamma = 0.01;
  r.open_interest = 500;
  r.volume = 100;
  return r;
}

TEST(GammaShiftLive, FrontWeekAndTheLivePoint) {
  const int64_t day = days_from_civil(2025, 3, 14);
  GreeksBoard board;
  board.clock_ms = (day * 86'400 + 14 * 3600) * 1000;  // 10:00 New York (EDT)
  BoardFigures f;
  f.spot = 100;
  f.rows = {gs_row(day - 1, 100, 0, 0.2), gs_row(day, 100, 0, 0.2), gs_row(day, 95, 1, 0.25),
            gs_row(day + 3, 105, 0, 0.3), gs_row(day + 10, 110, 0, 0.3)};
  board.figures = f;
  ShiftChainKeys keys;
  for (const GreeksRow& r : f.rows) keys.keys.push_back(*chain_contract_key(r.expiry_day, r.right, r.strike));
  const auto got = gamma_shift_live_levels(local::LocalAnswer::of(keys), board);
  ASSERT_TRUE(got && got->get<ShiftLiveLevels>());
  const ShiftLiveLevels& live = *got->get<ShiftLiveLevels>();
  EXPECT_EQ(live.as_of_ms, board.clock_ms);
  // Front: today's two contracts; week: also today + 3 (call wall moves out).
  EXPECT_EQ(live.front[6], 100);
  EXPECT_EQ(live.front[7], 95);
  EXPECT_EQ(live.week[3], 105) << "max gamma among today's and today + 3";

  EXPECT_EQ(level_set_of_contracts({}, 101, day), (ShiftLevelSet{101.0}));
  ShiftChainKeys expired{{*chain_contract_key(day - 1, 0, 100)}};
  EXPECT_FALSE(gamma_shift_live_levels(local::LocalAnswer::of(expired), board));

  ShiftLiveLevels at = live;
  at.as_of_ms = (day * 86'400 + 20 * 3600 + 10 * 60 + 30) * 1000;  // 16:10:30
  const std::optional<GammaShiftPoint> p = live_point(at, "2025-03-14", false, 101.5);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->x, 1);
  EXPECT_EQ(p->time, "16:10");
  EXPECT_EQ(p->levels[0], 101.5);
  at.as_of_ms += 30'000;  // 16:11:00
  EXPECT_FALSE(live_point(at, "2025-03-14", false, std::nullopt));
  EXPECT_FALSE(live_point(live, "2025-03-13", false, std::nullopt)) << "yesterday's session";
  EXPECT_EQ(live_point(live, "2025-03-14", true, std::nullopt)->levels[0], 100) << "no live quote: the set's spot";
}

}  // namespace
}  // namespace kova::tools::gamma_shift
