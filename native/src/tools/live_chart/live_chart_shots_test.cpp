// Draws the SPX pane headless live on its tape, with the stream quiet on a
// trading day and on a weekend, in both languages, into
// screenshots/live-chart-<state>-<lang>.png of the build folder (or
// $KOVA_SCREENSHOTS_DIR), for looking at them; checks only that each draws.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "core/tapeq/bars.h"
#include "core/tapeq/prints.h"
#include "core/tapeq/reference.h"
#include "core/time/date_text.h"
#include "native/src/tools/live_chart/live_chart.h"
#include "testing/fakes/chart_answers.h"
#include "native/src/ui/pane_shots.h"

namespace kova::tools::live_chart {
namespace {

int64_t shot_ny(int64_t day, int hh, int mm) { return (day * 86'400 + hh * 3600 + mm * 60 + 5 * 3600) * 1000; }

TEST(LiveChartShots, LiveQuietAndWeekendInBothLanguages) {
  ui::theme_for_look(ui::Look{});
  const int64_t day = days_from_civil(2026, 1, 16);
  ResponseCache cache;
  const auto put = [&](const std::string& path, PaneModel m) { cache[ReadKey{"live-chart", path}].model = std::move(m); };
  tapeq::ReferenceAnswer ref;
  for (int m = 0; m <= 90; ++m) {
    if (m > 40 && m < 44) continue;
    const int64_t t = shot_ny(day, 9, 30) + m * 60'000;
    ref.series.push_back({true, 6000.0 + 4 * std::sin(m / 7.0) + m * 0.2, t, t, 0});
  }
  put("core:reference?symbol=SPXW&from=0", PaneModel::make(ref));
  tapeq::BarsAnswer minute;
  for (int m = 0; m <= 90; ++m) {
    tapeq::TapeBar b;
    b.start_ms = shot_ny(day, 9, 30) + m * 60'000;
    b.premium = {uint64_t(100'000 + 3'000 * (m % 11)), uint64_t(80'000 + 2'000 * (m % 7)), 0, 50'000, 40'000, 0};
    minute.bars.push_back(b);
  }
  put("core:minute_bars?symbol=SPXW", PaneModel::make(minute));
  tapeq::TopPrints top;
  for (int i = 0; i < 40; ++i) {
    tapeq::TapePrintRecord p;
    p.time_ms = shot_ny(day, 9, 31) + i * 130'000;
    p.premium = 20'000.0 * (1 + i % 9);
    p.side = uint8_t(i % 3);
    top.prints.push_back(p);
  }
  put("core:top_prints?symbol=SPXW&since=0&n=40", PaneModel::make(top));
  const std::string levels = "/api/levels?symbol=SPX&mode=auto&dte=all";
  put(levels, std::get<PaneModel>(live_chart_parse_answer(levels, boost::json::parse(testing::chart_levels_answer("auto", 6005)))));
  const auto bars = [&](int64_t today, int64_t session) {
    const std::string p = "/api/historical/equity-bars?symbol=SPY&interval=5m&from=" + day_text(today);
    put(p, std::get<PaneModel>(live_chart_parse_answer(p, boost::json::parse(testing::chart_5m_bars_answer(session, 600.4)))));
    for (const char* s : {"SPX", "SPY"}) {
      const std::string d = std::string("/api/historical/equity-bars?symbol=") + s + "&interval=1d&from=" +
                            day_text(today - 12) + "&ref=scale";
      put(d, std::get<PaneModel>(live_chart_parse_answer(
                 d, boost::json::parse(testing::chart_daily_bars_answer(session, 12, s[2] == 'X' ? 6000 : 600)))));
    }
  };
  bars(day, day);
  bars(day + 1, day);
  struct Shot {
    std::string name;
    int64_t now;
    bool stream;
  };
  const Shot shots[] = {{"live", shot_ny(day, 11, 0), true},
                        {"quiet", shot_ny(day, 12, 0), false},
                        {"weekend", shot_ny(day + 1, 12, 0), false}};
  const PaneParams params;
  for (const bool ar : {false, true})
    for (const Shot& s : shots) {
      ChartSources src;
      src.now_ms = [now = s.now] { return now; };
      src.live_stream_recent = [st = s.stream] { return st; };
      src.quote = [&s](std::string_view) -> std::optional<SymbolQuote> {
        if (s.name == "weekend") return std::nullopt;
        SymbolQuote q;
        q.price = 6016.4;
        q.state = s.stream ? 0 : 1;
        q.source = "reference";
        q.time = s.now - 2000;
        return q;
      };
      src.market_prices = [&s, day](std::string_view) {
        MarketPrices mp;
        if (s.name == "weekend")
          for (int i = 0; i < 24; ++i)
            mp.points.push_back({shot_ny(day, 16, 30) + i * 900'000, 6010.0 + i * 0.7});
        return mp;
      };
      const ui::Size size{1280, 760};
      ViewCtx ctx{"live-chart", &cache, &params, "SPX", nullptr, lang_from_arabic(ar)};
      ctx.content_width = size.width;
      ctx.content_height = size.height;
      ctx.chart_sources = &src;
      const std::string name = "live-chart-" + s.name + (ar ? "-ar" : "-en") + ".png";
      EXPECT_TRUE(ui::write_view_shot(live_chart_view(ctx), size, name)) << name;
    }
}

}  // namespace
}  // namespace kova::tools::live_chart
