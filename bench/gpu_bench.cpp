// CPU cost of a full frame on the GPU path: a text-heavy 1920 x 1080 view of
// price cells inside bordered, shadowed panes, drawn whole every iteration.
// Needs a GL 3.3 context (a display, or SDL's offscreen driver with EGL).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "toolkit/gpu/gl_context.h"
#include "toolkit/gpu/gpu_renderer.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widget/container.h"
#include "toolkit/widget/row.h"
#include "toolkit/widget/space.h"
#include "toolkit/widget/text.h"
#include "toolkit/widget/user_interface.h"

namespace {

using namespace kova::ui;  // NOLINT: benchmark file

// Four panes of price cells, 12 a row: about 2,000 texts and 8,600 glyphs on screen.
Element<int> gpu_bench_view() {
  Row<int> panes;
  for (int p = 0; p < 4; ++p) {
    Column<int> col;
    for (int r = 0; r < 50; ++r) {
      Row<int> row;
      for (int c = 0; c < 12; ++c) {
        const int v = (p * 50 + r) * 12 + c;
        row.push(Container<int>(Text<int>(std::to_string(v / 100) + "." + std::to_string(v % 100)).size(12))
                     .width(Length::fixed(38))
                     .padding(Padding(1)));
      }
      col.push(std::move(row).spacing(1));
    }
    panes.push(Container<int>(std::move(col).spacing(1))
                   .padding(Padding(6))
                   .width(Length::fill())
                   .height(Length::fill())
                   .style([](const Theme&) {
                     return ContainerStyle{std::nullopt, Background{Color::hex(0x1E222D)},
                                           Border{Color::hex(0x363A45), 1, Radius(6)},
                                           Shadow{Color::rgb8(0, 0, 0, 0.5f), {0, 2}, 6}};
                   }));
  }
  return Element<int>(std::move(panes).spacing(8).padding(Padding(8)));
}

struct GpuBenchFrame {
  std::unique_ptr<GlContext> context;
  std::unique_ptr<GpuRenderer> renderer;
  Renderer r;
  UserInterface<int> ui{{1920, 1080}};  // owns the paragraphs the layers point at
  std::string error;

  GpuBenchFrame() {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    theme_for_look(Look{});
    auto c = GlContext::offscreen();
    if (!c) {
      error = c.error().text;
      return;
    }
    context = std::move(*c);
    auto g = GpuRenderer::create(*context);
    if (!g) {
      error = g.error().text;
      return;
    }
    renderer = std::move(*g);
    ui.rebuild(gpu_bench_view(), r);
    ui.draw(r, current_theme(), InheritedStyle{Color::hex(0xD1D4DC)}, Cursor::unavailable());
    draw();  // glyphs into the atlas, text shaped
    renderer->finish();
  }
  void draw() { renderer->draw_frame(1920, 1080, 1, Color::hex(0x131722), r.layers().active_layers()); }
};

// What the frame costs the calling thread: walking the layers, placing glyphs,
// filling and handing over the instance buffers. The GPU's own work is waited
// for outside the measured time.
void BM_GpuFullFrame1080pText(benchmark::State& state) {
  GpuBenchFrame f;
  if (!f.renderer) {
    state.SkipWithError(("no GL context: " + f.error).c_str());
    return;
  }
  for (auto _ : state) {
    f.draw();
    state.PauseTiming();
    f.renderer->finish();
    state.ResumeTiming();
  }
  state.counters["glyphs"] = double(f.renderer->stats().glyphs);
  state.counters["quads"] = double(f.renderer->stats().quads);
  state.counters["draw_calls"] = double(f.renderer->stats().draw_calls);
}
BENCHMARK(BM_GpuFullFrame1080pText)->Unit(benchmark::kMillisecond);

// The same with the wait for the finished picture included (with a software GL
// driver this is rasterisation on the processor's other cores).
void BM_GpuFullFrame1080pTextFinished(benchmark::State& state) {
  GpuBenchFrame f;
  if (!f.renderer) {
    state.SkipWithError(("no GL context: " + f.error).c_str());
    return;
  }
  for (auto _ : state) {
    f.draw();
    f.renderer->finish();
  }
}
BENCHMARK(BM_GpuFullFrame1080pTextFinished)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
