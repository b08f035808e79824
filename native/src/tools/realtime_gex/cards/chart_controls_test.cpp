#include "native/src/tools/realtime_gex/cards/chart_controls.h"

#include <gtest/gtest.h>

#include "core/time/date_text.h"
#include "native/src/tools/realtime_gex/cards/pane_driver_for_tests.h"

namespace kova::tools::realtime_gex {
namespace {

// 2026-12-17 is a Thursday; New York is UTC-5 in December.
const int64_t kDay = *parse_date_epoch_day("2026-12-17");
int64_t ny_utc_s(int64_t day, int h, int m, int s) { return day * 86'400 + (h + 5) * 3600 + m * 60 + s; }

TEST(GexCandleCaption, SourcesSpansAndSessions) {
  const int64_t open = ny_utc_s(kDay, 9, 30, 0);
  struct Case {
    CandleSource source;
    std::optional<CandleSpan> span;
    int64_t now_s;
    double scale;
    std::string_view tf;
    std::string_view want;
  };
  const Case cases[] = {
      {CandleSource::QuoteSamples, CandleSpan{open, open + 10'799}, open + 10'799, 1, "5m",
       "Candles: ES's live price, collecting bars since 09:30 New York (the feed keeps them while the symbol is "
       "followed)"},
      {CandleSource::QuoteSamples, CandleSpan{open, open + 10'800}, open + 10'800, 1, "1h",
       "Candles: ES's live price, the feed's one-minute bars since 09:30 New York (1-hour candles)"},
      {CandleSource::PlatformBars, CandleSpan{open, ny_utc_s(kDay, 15, 55, 0)}, ny_utc_s(kDay, 15, 59, 59), 1, "1m",
       "Candles: 1-minute bars, today's session"},
      {CandleSource::PlatformBars, CandleSpan{open, ny_utc_s(kDay, 15, 55, 0)}, ny_utc_s(kDay, 16, 0, 0), 10.01, "zz",
       "Candles: the last session's 5-minute bars (Thu 17 Dec) · the ETF's bars put on the index scale"},
      {CandleSource::PlatformBars, CandleSpan{open, open}, ny_utc_s(kDay, 9, 29, 59), 1, "D",
       "Candles: the last session's daily bars (Thu 17 Dec)"},
      {CandleSource::PlatformBars, std::nullopt, open, 1, "5m",
       "No price bars for ES: the levels are drawn against the price axis."},
      {CandleSource::QuoteSamples, std::nullopt, open, 1, "5m",
       "No price bars for ES on this device yet: the live feed's one-minute bars arrive while the symbol is "
       "followed. The levels are drawn against the price axis."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(gex_candle_caption(c.source, "ES", c.span, c.scale, c.now_s, Lang::en, c.tf), c.want);
  // Christmas is no session even inside its hours.
  const int64_t christmas = *parse_date_epoch_day("2026-12-25");
  EXPECT_NE(gex_candle_caption(CandleSource::PlatformBars, "SPX",
                               CandleSpan{ny_utc_s(christmas, 10, 0, 0), ny_utc_s(christmas, 10, 0, 0)}, 1,
                               ny_utc_s(christmas, 11, 0, 0), Lang::en, "5m")
                .find("last session"),
            std::string::npos);
  EXPECT_EQ(gex_candle_caption(CandleSource::PlatformBars, "SPX", CandleSpan{open, open}, 1, open + 60, Lang::ar, "15m"),
            "الشموع: أشرطة 15 دقيقة، جلسة اليوم");
}

TEST(GexChartControls, DashChipAndLiveChartButton) {
  EXPECT_EQ(value_or_dash(1.5, 2), "1.50");
  EXPECT_EQ(value_or_dash(std::nullopt, 2), "–");

  const ui::Theme& theme = ui::current_theme();
  EXPECT_EQ(std::get<ui::Color>(*gex_chip_style(theme, ChipTint::Positive).background),
            ui::Color::rgb8(77, 208, 196).with_alpha(0.45f));
  EXPECT_EQ(std::get<ui::Color>(*gex_chip_style(theme, ChipTint::Neutral).background), ui::Color::rgb8(30, 34, 45));

  for (const auto& [lmode, params] :
       {std::pair<std::string_view, ParamPairs>{"", {{"lines", "on"}}},
        std::pair<std::string_view, ParamPairs>{"device", {{"lines", "on"}, {"lmode", "device"}}}}) {
    testing_support::PaneDriver d(open_live_chart_button("SPX", lmode, Lang::en), {300, 40});
    const std::vector<PaneMsg> sent = d.click_text("Open live chart ↗");
    ASSERT_EQ(sent.size(), 1u);
    const OpenPaneRequest& r = std::get<PaneMsg::Open>(sent[0].kind).request;
    EXPECT_EQ(r.tool_id, "live-chart");
    EXPECT_EQ(r.symbol, "SPX");
    EXPECT_EQ(r.params, params);
  }
}

}  // namespace
}  // namespace kova::tools::realtime_gex
