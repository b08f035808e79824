#pragma once
// One pane frame at 1920 x 1080 as the window draws it: the view built and
// laid out, recorded, then rastered by the software renderer.
#include <benchmark/benchmark.h>

#include "native/src/tool/tool.h"
#include "toolkit/soft/surface.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widget/user_interface.h"

namespace kova::bench {

template <class View>
void draw_pane_frame_1080p(benchmark::State& state, View view) {
  using namespace kova::ui;  // NOLINT: toolkit names
  Renderer r;
  UserInterface<PaneMsg> ui({1920, 1080});
  SoftRenderer soft;
  SoftSurface surface{1920, 1080};
  for (auto _ : state) {
    ui.drop_view();
    ui.rebuild(view(), r);
    r.clear();
    ui.draw(r, current_theme(), InheritedStyle{Color::hex(0xD1D4DC)}, Cursor::unavailable());
    surface.configure(1920, 1080);
    auto d = surface.present(soft, Viewport{{1920, 1080}, 1}, Color::hex(0x131722), r.layers().active_layers());
    benchmark::DoNotOptimize(d);
  }
  state.counters["cairo_shapes"] = double(soft.stats().primitives + soft.stats().quads - soft.stats().direct_fills - soft.stats().coverage_fills);
  state.counters["kept_masks"] = double(soft.stats().coverage_fills);
  state.counters["direct_fills"] = double(soft.stats().direct_fills);
}

}  // namespace kova::bench
