// Draws the Gamma Levels pane (its own road with the device-live set) and the
// Gamma Shift pane (a session with its live tail) headless in both languages,
// into screenshots/<tool>-<state>-<lang>.png of the build folder (or
// $KOVA_SCREENSHOTS_DIR), for looking at them; checks only that each draws.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <boost/json/parse.hpp>
#include <fmt/format.h>

#include "core/greeks/greeks_board.h"
#include "core/time/date_text.h"
#include "native/src/charts/chart_sources.h"
#include "native/src/tools/gamma_levels/gamma_levels.h"
#include "native/src/tools/gamma_shift/gamma_shift.h"
#include "toolkit/soft/png_file.h"
#include "toolkit/soft/soft_renderer.h"
#include "toolkit/soft/surface.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widget/user_interface.h"

namespace kova::tools {
namespace {

std::filesystem::path gamma_shots_dir() {
  if (const char* dir = std::getenv("KOVA_SCREENSHOTS_DIR")) return dir;
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::temp_directory_path() / "screenshots" : exe.parent_path().parent_path() / "screenshots";
}

void save_gamma_shot(ToolElement view, const std::string& name) {
  const ui::Size size{1280, 760};
  ui::Renderer r;
  ui::UserInterface<PaneMsg> pane(size);
  pane.rebuild(std::move(view), r);
  pane.draw(r, ui::current_theme(), ui::InheritedStyle{ui::Color::rgb8(209, 212, 220)}, ui::Cursor::unavailable());
  ui::SoftRenderer soft;
  ui::SoftSurface surface(int(size.width), int(size.height));
  surface.present(soft, ui::Viewport{size, 1}, ui::Color::rgb8(19, 23, 34), r.layers().active_layers());
  const std::filesystem::path dir = gamma_shots_dir();
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(ui::write_png(dir / name, surface.buffer())) << name;
}

TEST(GammaPanesShots, LevelsAndShiftInBothLanguages) {
  ui::theme_for_look(ui::Look{});
  const int64_t day = days_from_civil(2025, 3, 14);
  const int64_t now = (day * 86'400 + 18 * 3600 + 5 * 60) * 1000;  // 14:05 New York
  ChartSources src;
  src.now_ms = [now] { return now; };

  ResponseCache cache;
  GreeksBoard board;
  board.clock_ms = now;
  board.figures = BoardFigures{};
  board.figures->spot = 6012.4;
  // Gamma Levels on its own road: the IV-tracking set and the device-live set.
  PaneParams levels_params{{"lmode", "rth"}};
  const std::vector<ReadRequest> lr = gamma_levels::gamma_levels_reads(ReadParams{"SPX", &levels_params});
  cache[ReadKey{"gamma-levels", lr[0].path}].model = std::get<PaneModel>(gamma_levels::gamma_levels_parse_answer(
      lr[0].path, boost::json::parse(R"({"underlying":6012.4,"implied_volatility":14.2,"iv_rank":31,
        "realized_vol":{"hv20":11.8}})")));
  cache[ReadKey{"gamma-levels", lr[2].path}].model = PaneModel::make(board);
  gamma_levels::DeviceLiveLevels live;
  live.levels.spot = 6012.4;
  live.levels.zero_gamma = 5985;
  live.levels.call_wall = 6050;
  live.levels.put_wall = 5950;
  live.levels.call_wall_secondary = SecondaryMarker{0.92, 6075, MarkerKind::next};
  live.levels.put_wall_secondary = SecondaryMarker{std::nullopt, 6025, MarkerKind::across};
  live.levels.regime = "positive";
  live.levels.net_gex_bn = 1.234;
  for (int i = 0; i < 40; ++i) {
    const double k = 5910 + i * 5;
    live.levels.rows.push_back({k, 0, 0, (k - 5985) * 4e6 * std::exp(-std::abs(k - 6010) / 40)});
  }
  live.atm_iv_pct = 13.9;
  cache[ReadKey{"gamma-levels", lr[3].path}].model = PaneModel::make(live);

  // Gamma Shift: one session of readings every five minutes.
  PaneParams shift_params;
  const std::vector<ReadRequest> sr = gamma_shift::gamma_shift_reads(ReadParams{"SPX", &shift_params});
  std::string points;
  for (int m = 0; m <= 270; m += 5) {
    const int utc = 13 * 60 + 30 + m;
    if (!points.empty()) points += ',';
    points += fmt::format(
        R"({{"ts":"2025-03-14T{:02}:{:02}:00Z","spot":{:.2f},"gamma_flip":{},"vmax":6030,"max_gamma":6025,)"
        R"("vmin":5965,"vgf":5995,"call_wall":{},"put_wall":5950,"min_gamma":5940}})",
        utc / 60, utc % 60, 6000 + 8 * std::sin(m / 40.0) + m * 0.04, m < 120 ? 5980 : 5985, m < 200 ? 6050 : 6060);
  }
  const std::string shift_doc = fmt::format(
      R"({{"session":"2025-03-14","sessions":["2025-03-13","2025-03-14"],"points":[{}],"last_point":"2025-03-14T18:00:00Z",
         "summary":{{"spot":{{"now":6010.8,"change":12.3}},"net_gex":{{"now":2.34e9,"change":1.5e8}}}}}})",
      points);
  cache[ReadKey{"gamma-shift", sr[0].path}].model =
      std::get<PaneModel>(gamma_shift::gamma_shift_parse_answer(sr[0].path, boost::json::parse(shift_doc)));
  cache[ReadKey{"gamma-shift", sr[2].path}].model = PaneModel::make(board);
  gamma_shift::ShiftLiveLevels tail;
  tail.as_of_ms = now;
  tail.front = {6012.4, 5987, 6030, 6025, 5965, 5995, 6060, 5950, 5940, 2.4e9};
  cache[ReadKey{"gamma-shift", sr[3].path}].model = PaneModel::make(tail);

  for (const bool ar : {false, true}) {
    const std::string lang = ar ? "ar" : "en";
    ViewCtx lctx{"gamma-levels", &cache, &levels_params, "SPX", nullptr, lang_from_arabic(ar)};
    lctx.content_width = 1280;
    lctx.content_height = 760;
    lctx.chart_sources = &src;
    save_gamma_shot(gamma_levels::gamma_levels_view(lctx), "gamma-levels-device-live-" + lang + ".png");
    ViewCtx sctx{"gamma-shift", &cache, &shift_params, "SPX", nullptr, lang_from_arabic(ar)};
    sctx.content_width = 1280;
    sctx.content_height = 760;
    sctx.chart_sources = &src;
    save_gamma_shot(gamma_shift::gamma_shift_view(sctx), "gamma-shift-session-" + lang + ".png");
  }
}

}  // namespace
}  // namespace kova::tools
