#include "native/src/tools/realtime_gex/view/gex_view_parts.h"

#include <gtest/gtest.h>

#include "core/time/date_text.h"
#include "native/src/ui/drawn_texts_test_support.h"

namespace kova::tools::realtime_gex {
namespace {

const int64_t kViewToday = days_from_civil(2026, 3, 16);

TEST(GexViewParts, RangeChipsAndExplicitExpiries) {
  struct Case {
    PaneParams params;
    std::optional<std::string_view> chip;
    bool weekly;
  } cases[] = {
      {{}, "0D", false},
      {{{"range", "weekly"}}, "0D", false},
      {{{"range", "Week"}}, "0D", false},
      {{{"range", "week"}}, "Wk", true},
      {{{"range", "week"}, {"xrange", "month"}}, "Mo", true},
      {{{"range", "week"}, {"xrange", "1y"}}, "1Y", true},
      {{{"range", "week"}, {"xrange", "2y"}}, "Wk", true},
      {{{"range", "week"}, {"dtes", "2026-03-18"}}, std::nullopt, true},
  };
  for (const Case& c : cases) {
    const bool has = !explicit_expiries(c.params).empty();
    EXPECT_EQ(active_range_chip(c.params, has), c.chip);
    EXPECT_EQ(gex_weekly_mode(c.params), c.weekly);
  }
  const PaneParams dtes{{"dtes", "2026-03-20,x,20260318,2026-03-20,"}};
  const std::vector<int64_t> listed = explicit_expiries(dtes);
  ASSERT_EQ(listed, (std::vector<int64_t>{kViewToday + 2, kViewToday + 4}));
  EXPECT_EQ(toggle_explicit_expiry(listed, kViewToday + 2), "2026-03-20");
  EXPECT_EQ(toggle_explicit_expiry({kViewToday + 2}, kViewToday + 2), "");
  EXPECT_EQ(toggle_explicit_expiry(listed, kViewToday), "2026-03-18,2026-03-20,2026-03-16");
  EXPECT_EQ(expiry_chip_label(kViewToday, kViewToday), "0DTE");
  EXPECT_EQ(expiry_chip_label(kViewToday + 1, kViewToday), "1D");
}

TEST(GexViewParts, ThinChainSelection) {
  std::vector<ChainRowNumbers> rows(4);
  rows[0].expiry = kViewToday;
  rows[0].open_interest = 300;
  rows[0].volume = 199;
  rows[1].expiry = kViewToday + 2;
  rows[1].open_interest = 500;
  rows[2].expiry = kViewToday + 4;
  rows[2].volume = 1;
  rows[3].open_interest = 7;  // no expiry
  EXPECT_EQ(thin_chain_contracts(rows, {}, false, kViewToday), 499);
  EXPECT_TRUE(chain_is_thin(499));
  EXPECT_FALSE(chain_is_thin(500));
  EXPECT_EQ(thin_chain_contracts(rows, {}, true, kViewToday), 1007);
  EXPECT_EQ(thin_chain_contracts(rows, {}, false, std::nullopt), 7);
  EXPECT_EQ(thin_chain_contracts(rows, {kViewToday + 2, kViewToday + 4}, false, kViewToday), 501);
  EXPECT_EQ(thin_chain_contracts(rows, {kViewToday + 9}, true, kViewToday), 0) << "explicit expiries no row carries";
  EXPECT_EQ(thin_chain_contracts({}, {}, true, std::nullopt), 0);
  const std::vector<int64_t> up = upcoming_expiries(rows, kViewToday + 1);
  EXPECT_EQ(up, (std::vector<int64_t>{kViewToday + 2, kViewToday + 4}));
}

TEST(GexViewParts, IvPulseRegimeAndNotes) {
  const double four[] = {2.5, -2.6, 3.1, -4, 0.1, 2.49};
  const double five[] = {2.5, -2.6, 3.1, -4, 2.5};
  const double none[] = {0.1, -2.49, 1};
  EXPECT_EQ(iv_pulse_text(2, four, "med"), std::nullopt);
  EXPECT_EQ(iv_pulse_text(6, four, "med")->text, "IV pulse · HIGH · 4/6 off smile");
  EXPECT_EQ(iv_pulse_text(6, four, "high")->text, "IV pulse · UNSTABLE · 5/6 off smile") << "2.49 counts at 2.0";
  EXPECT_EQ(iv_pulse_text(6, four, "low")->text, "IV pulse · MEDIUM · 2/6 off smile");
  EXPECT_EQ(iv_pulse_text(5, five, "med")->text, "IV pulse · UNSTABLE · 5/5 off smile");
  EXPECT_EQ(iv_pulse_text(3, none, "med")->text, "IV pulse · LOW · 0/3 off smile");
  EXPECT_EQ(iv_pulse_text(3, {}, "med")->text, "IV pulse · LOW · 0/0 off smile");

  EXPECT_EQ(net_gex_text(0.0), "+0.00bn");
  EXPECT_EQ(net_gex_text(1.25), "+1.25bn");
  EXPECT_EQ(net_gex_text(-0.4), "−0.40bn");
  EXPECT_EQ(net_gex_text(std::nullopt), "–");
  EXPECT_EQ(regime_badge("positive", 1.25), "+γ PINNED  Dealers long gamma · GEX +1.25bn");
  EXPECT_EQ(regime_badge("negative", std::nullopt), "−γ TRENDING  Dealers short gamma · GEX –");
  EXPECT_EQ(regime_badge("neutral", 1.0), "");
  EXPECT_EQ(regime_colour("neutral"), ui::Color::rgb8(149, 152, 161));

  EXPECT_EQ(no_expiry_today_note("SPY", 3, false), "No expiry today for SPY (0DTE shows the closest one: 3 days out)");
  EXPECT_EQ(no_expiry_today_note("SPY", 1, false), "No expiry today for SPY (0DTE shows the closest one: 1 day out)");
  EXPECT_EQ(no_expiry_today_note("SPY", 2, true), "لا استحقاق اليوم لـ SPY (يعرض 0DTE الأقرب: بعد 2 يوم)");
  EXPECT_EQ(volume_level_source_note(0, true, false), std::nullopt);
  EXPECT_EQ(volume_level_source_note(2, true, false)->colour, ui::Color::rgb8(255, 183, 77));
  EXPECT_EQ(withheld_levels_note("chain 14 min old", false),
            "Levels withheld: the option chain's price is stale (chain 14 min old).");
  EXPECT_EQ(gex_dte_text(2), "2DTE");
  EXPECT_EQ(gex_dte_text(std::nullopt), "weekly");
  EXPECT_EQ(gex_dte_label(std::nullopt), "ALL");
}

TEST(GexViewParts, LayoutBySize) {
  struct Case {
    PaneParams params;
    float w, h;
    bool compact, rail, side, settings_beside, settings_compact, lanes;
  } cases[] = {
      {{}, 819, 1000, true, false, false, false, false, true},
      {{}, 820, 599, true, false, false, false, false, true},
      {{}, 820, 600, false, false, false, false, false, true},
      {{}, 820, 780, false, true, false, false, false, true},
      {{}, 899, 780, false, true, false, false, false, true},
      {{}, 900, 779, false, false, true, false, false, true},
      {{{"panels", "off"}, {"settings", "on"}}, 1600, 1000, false, true, false, false, false, true},
      {{{"settings", "on"}}, 1600, 1000, false, true, false, true, false, true},
      {{{"settings", "on"}}, 700, 500, true, false, false, false, true, true},
      {{{"profile", "off"}}, 1600, 1000, false, true, true, false, false, false},
      {{}, 559, 1000, true, false, false, false, false, false},
      {{{"chartonly", "on"}}, 700, 500, false, false, false, false, false, true},
      {{}, INFINITY, NAN, false, true, true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const GexViewLayout l = gex_view_layout(c.params, c.w, c.h);
    EXPECT_EQ(l.compact, c.compact);
    EXPECT_EQ(l.rail, c.rail);
    EXPECT_EQ(l.side_panels, c.side);
    EXPECT_EQ(l.settings_beside, c.settings_beside);
    EXPECT_EQ(l.settings_compact, c.settings_compact);
    EXPECT_EQ(l.lanes, c.lanes);
  }
}

std::vector<std::string> chip_texts(const ExpiryChipsInput& in) {
  return ui::drawn_texts<PaneMsg>(gex_expiry_chips(in), {1800, 60});
}

TEST(GexViewParts, ExpiryChipsRow) {
  ExpiryChipsInput in;
  PaneParams params;
  in.params = &params;
  in.today = kViewToday;
  for (int i = 0; i < 10; ++i) in.upcoming.push_back(kViewToday + i);
  in.thin_contracts = 499;
  EXPECT_EQ(chip_texts(in), (std::vector<std::string>{"KOVA DTE", "0D", "Wk", "Mo", "3M", "6M", "1Y", "·", "All", "0DTE",
                                                       "1D", "2D", "3D", "4D", "5D", "6D", "7D", "0DTE ONLY", "THIN"}));
  params["dtes"] = "2026-03-18";
  in.thin_contracts.reset();
  in.arabic = true;
  const std::vector<std::string> ar = chip_texts(in);
  EXPECT_NE(ar.front().find("KOVA"), std::string::npos);
  EXPECT_NE(ar.front().find("مدة الانتهاء"), std::string::npos);
  EXPECT_EQ(std::count(ar.begin(), ar.end(), "0DTE فقط"), 0) << "no badge with explicit expiries";
  EXPECT_EQ(ar.back(), "7D");
}

}  // namespace
}  // namespace kova::tools::realtime_gex
