// Draws the GEX chart canvas at 1920 × 1080 in a few states and both
// languages into screenshots/gex-chart-<state>-<lang>.png of the build folder
// (or $KOVA_SCREENSHOTS_DIR), for looking at them; checks that each draws and
// that no Arabic name reaches the canvas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "core/time/date_text.h"
#include "native/src/tools/realtime_gex/chart/chart_canvas.h"
#include "native/src/tools/realtime_gex/chart/chart_draw.h"
#include "native/src/tools/realtime_gex/lanes/lane_easing.h"
#include "toolkit/soft/png_file.h"
#include "toolkit/soft/soft_renderer.h"
#include "toolkit/soft/surface.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widget/user_interface.h"

namespace kova::tools::realtime_gex {
namespace {

std::filesystem::path gex_shots_dir() {
  if (const char* dir = std::getenv("KOVA_SCREENSHOTS_DIR")) return dir;
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::temp_directory_path() / "screenshots" : exe.parent_path().parent_path() / "screenshots";
}

GexChartProgram shot_program(bool arabic) {
  const int64_t open = days_from_civil(2026, 1, 16) * 86'400 + 14 * 3600 + 1800;
  GexChartProgram p;
  p.symbol = "SPX";
  p.view.timeframe = "5m";
  p.view.nav.zspan = 80;
  double px = 6000;
  for (int i = 0; i < 78; ++i) {
    const double next = px + 6 * std::sin(i / 5.0) + 1.5;
    p.candles.push_back({open + i * 300, px, std::max(px, next) + 3, std::min(px, next) - 3, next});
    p.iv_history.push_back({open + i * 300 + 5, 14 + 2 * std::sin(i / 9.0), 11 + std::cos(i / 7.0)});
    px = next;
  }
  const std::string name_prefix = arabic ? "مستوى " : "";
  p.levels = {{name_prefix + "GF", 6080}, {"ZG", 6050}, {"CW", 6120}, {"PW", 5990}, {"VMAX", 6082},
              {"VMIN", 6010}, {"CW next", 6200}, {"PW next", 5900}};
  p.edge_chips = {{"Max pain", 6300, ui::Color::rgb8(255, 183, 77)}};
  StrikeLane gex;
  gex.kind = LaneKind::Gex;
  gex.title = "Net GEX";
  gex.subtitle = "0DTE";
  gex.money = true;
  StrikeLane oi;
  oi.kind = LaneKind::Oi;
  oi.title = "OI";
  oi.subtitle = "0DTE";
  oi.gross = true;
  for (int k = 0; k < 40; ++k) {
    const double strike = 5960 + 5 * k;
    gex.rows.push_back({strike, 4e6 * std::sin(k / 4.0) + 1e6, -2e6 * std::cos(k / 6.0)});
    oi.rows.push_back({strike, 1000 + 300 * (k % 7), 800 + 250 * (k % 5)});
  }
  p.lane_cards = {gex, oi};
  p.event_items = {{arabic ? "مؤشر أسعار" : "CPI", {"hotter than expected"}, (open + 3600) * 1000,
                    ui::Color::rgb8(255, 152, 0)}};
  p.event_marks = {{arabic ? std::optional<std::string>("مؤشر") : std::optional<std::string>("CPI"),
                    (open + 3600) * 1000, ui::Color::rgb8(255, 152, 0), 0, 1, 2}};
  p.trade_lines = {{(open + 1800) * 1000, "@trader long", 6040, ui::Color::rgb8(66, 165, 245), true, false}};
  p.iv_scale = "abs";
  p.iv_spike = 17;
  p.iv_rv_ratio = 1.31;
  p.regime_text = "Positive gamma";
  p.regime_color = ui::Color::rgb8(38, 166, 154);
  p.prev_close = 6001;
  p.ref_price = GexRefPrice{"SPY × 10", 6055};
  return p;
}

TEST(GexChartShots, StatesInBothLanguages) {
  ui::theme_for_look(ui::Look{});
  const std::filesystem::path dir = gex_shots_dir();
  std::filesystem::create_directories(dir);
  for (const bool ar : {false, true}) {
    struct Shot {
      std::string name;
      GexChartProgram program;
    };
    std::vector<Shot> shots;
    shots.push_back({"live", shot_program(ar)});
    GexChartProgram history = shot_program(ar);
    history.view.nav.zto = history.candles[40].time;
    history.view.nav.pscale = std::pair{5950.0, 6150.0};
    history.lane_settings.style = ProfileStyle::Ladder;
    history.lane_settings.bars_right = false;
    history.notice = GexNotice{"levels from the stable chain", ui::Color::rgb8(255, 183, 77)};
    shots.push_back({"history", std::move(history)});
    GexChartProgram empty = shot_program(ar);
    empty.candles.clear();
    shots.push_back({"empty", std::move(empty)});
    for (const Shot& s : shots) {
      const ui::Size size{1920, 1080};
      ui::Renderer r;
      ui::UserInterface<PaneMsg> pane(size);
      pane.rebuild(gex_chart_canvas(s.program, nullptr), r);
      pane.draw(r, ui::current_theme(), ui::InheritedStyle{ui::Color::rgb8(209, 212, 220)},
                ui::Cursor::at({900, 400}));
      ui::SoftRenderer soft;
      ui::SoftSurface surface(int(size.width), int(size.height));
      surface.present(soft, ui::Viewport{size, 1}, ui::Color::rgb8(19, 23, 34), r.layers().active_layers());
      const std::string name = "gex-chart-" + s.name + (ar ? "-ar" : "-en") + ".png";
      EXPECT_TRUE(ui::write_png(dir / name, surface.buffer())) << name;

      ui::Frame f(r, size);
      draw_gex_chart(f, s.program, GexChartState{}, size, ui::Point{900, 400}, 0);
      EXPECT_FALSE(f.texts().empty()) << name;
      for (const ui::GeometryText& t : f.texts())
        EXPECT_EQ(t.run.content.find("\xD9"), std::string::npos) << name << ": " << t.run.content;
    }
  }
}

}  // namespace
}  // namespace kova::tools::realtime_gex
