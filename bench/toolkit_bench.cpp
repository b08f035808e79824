// Costs of the widget toolkit: building, diffing and laying out a large view,
// and software frames (full, one changed price, idle).

#include <benchmark/benchmark.h>

#include <string>

#include "toolkit/soft/surface.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widget/container.h"
#include "toolkit/widget/row.h"
#include "toolkit/widget/space.h"
#include "toolkit/widget/text.h"
#include "toolkit/widget/user_interface.h"

namespace {

using namespace kova::ui;  // NOLINT: benchmark file

// 100 rows of 24 cells, each a container around a text, with spacers: about 5,500 elements.
Element<int> big_view(int price_tick) {
  Column<int> col;
  for (int r = 0; r < 100; ++r) {
    Row<int> row;
    for (int c = 0; c < 24; ++c) {
      const int v = r * 24 + c + (r == 0 && c == 0 ? price_tick : 0);
      row.push(Container<int>(
                   Text<int>(std::to_string(v / 100) + "." + std::to_string(v % 100)).size(12))
                   .width(Length::fixed(76))
                   .padding(Padding(2)));
      if (c % 4 == 3) row.push(Space<int>::with_width(Length::fixed(4)));
    }
    col.push(std::move(row).spacing(2));
  }
  return Element<int>(std::move(col).spacing(1));
}

void BM_ViewBuildDiffLayout5000(benchmark::State& state) {
  theme_for_look(Look{});
  Renderer r;
  UserInterface<int> ui({1920, 1080});
  ui.rebuild(big_view(0), r);  // first shaping outside the loop
  for (auto _ : state) {
    ui.drop_view();
    ui.rebuild(big_view(0), r);
    benchmark::DoNotOptimize(ui.layout().bounds);
  }
}
BENCHMARK(BM_ViewBuildDiffLayout5000)->Unit(benchmark::kMillisecond);

struct Frame {
  Renderer r;
  UserInterface<int> ui{{1920, 1080}};
  SoftRenderer soft;
  SoftSurface surface{1920, 1080};
  // Records the view for `tick` into the renderer's layers (no pixels yet).
  void record(int tick) {
    ui.drop_view();
    ui.rebuild(big_view(tick), r);
    r.clear();
    ui.draw(r, current_theme(), InheritedStyle{Color::hex(0xD1D4DC)}, Cursor::unavailable());
  }
  // Draws what changed since the last present; returns the rectangles drawn.
  std::vector<Rectangle> present() {
    return surface.present(soft, Viewport{{1920, 1080}, 1}, Color::hex(0x131722),
                           r.layers().active_layers());
  }
  std::vector<Rectangle> draw(int tick) {
    record(tick);
    return present();
  }
};

void BM_FullSoftwareRedraw1080p(benchmark::State& state) {
  Frame f;
  f.draw(0);
  for (auto _ : state) {
    f.surface.configure(1920, 1080);  // no history: the whole window is drawn
    f.present();
  }
  state.counters["glyphs"] = double(f.soft.stats().glyphs);
}
BENCHMARK(BM_FullSoftwareRedraw1080p)->Unit(benchmark::kMillisecond);

void BM_OnePriceChangesDraw(benchmark::State& state) {
  Frame f;
  f.draw(0);
  int tick = 0;
  // Only the drawing is timed: record a changed frame, then present it.
  for (auto _ : state) {
    state.PauseTiming();
    f.record(++tick % 2);
    state.ResumeTiming();
    auto d = f.present();
    benchmark::DoNotOptimize(d);
  }
  state.counters["glyphs"] = double(f.soft.stats().glyphs);
}
BENCHMARK(BM_OnePriceChangesDraw)->Unit(benchmark::kMicrosecond);

void BM_IdleFrame(benchmark::State& state) {
  Frame f;
  f.draw(0);
  uint64_t drawn = 0;
  for (auto _ : state) drawn += f.present().size();
  state.counters["rects_drawn"] = double(drawn);
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
