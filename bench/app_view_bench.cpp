// Cost of the main view: building the default desk (stub tools) and a desk
// of 16 panes, and building plus laying out the default desk as a frame does.

#include <benchmark/benchmark.h>

#include "native/src/shell/shell_test_support.h"

namespace {

kova::ShellState sixteen_pane_state() {
  using N = kova::ui::PaneNode;
  using A = kova::ui::SplitAxis;
  using kova::ui::PaneId;
  using kova::ui::SplitId;
  kova::ShellState s = kova::shell_testing::desk_state(false);
  kova::ShellWindow& w = s.windows[1];
  w.panes.clear();
  // A 4 x 4 grid: four columns of four panes.
  uint64_t split = 1;
  auto column = [&](kova::ShellPaneId first) {
    auto a = N::split(SplitId{split++}, A::Horizontal, 0.5f, N::leaf(PaneId{first}), N::leaf(PaneId{first + 1}));
    auto b = N::split(SplitId{split++}, A::Horizontal, 0.5f, N::leaf(PaneId{first + 2}), N::leaf(PaneId{first + 3}));
    return N::split(SplitId{split++}, A::Horizontal, 0.5f, std::move(a), std::move(b));
  };
  auto left = N::split(SplitId{split++}, A::Vertical, 0.5f, column(1), column(5));
  auto right = N::split(SplitId{split++}, A::Vertical, 0.5f, column(9), column(13));
  w.layout = N::split(SplitId{split++}, A::Vertical, 0.5f, std::move(left), std::move(right));
  for (kova::ShellPaneId id = 1; id <= 16; ++id) {
    kova::ShellPane p;
    p.tool = kova::TOOLS[(id * 3) % kova::TOOLS.size()];
    p.symbol = "SPX";
    w.panes[id] = std::move(p);
  }
  return s;
}

void BM_AppViewDefaultDesk(benchmark::State& st) {
  kova::ui::theme_for_look(kova::ui::Look{});
  kova::FrameRing ring;
  kova::ShellState s = kova::shell_testing::desk_state(false);
  s.frame_ring = &ring;
  for (auto _ : st) benchmark::DoNotOptimize(kova::app_view(s, 1));
}
BENCHMARK(BM_AppViewDefaultDesk)->Unit(benchmark::kMicrosecond);

void BM_AppViewSixteenPanes(benchmark::State& st) {
  kova::ui::theme_for_look(kova::ui::Look{});
  kova::FrameRing ring;
  kova::ShellState s = sixteen_pane_state();
  s.frame_ring = &ring;
  for (auto _ : st) benchmark::DoNotOptimize(kova::app_view(s, 1));
}
BENCHMARK(BM_AppViewSixteenPanes)->Unit(benchmark::kMicrosecond);

// Build, diff against the retained state and lay out: the work of one frame before drawing.
void BM_AppViewDefaultDeskLaidOut(benchmark::State& st) {
  kova::ui::theme_for_look(kova::ui::Look{});
  kova::FrameRing ring;
  kova::ShellState s = kova::shell_testing::desk_state(st.range(0) != 0);
  s.frame_ring = &ring;
  kova::ui::Renderer r;
  kova::ui::UserInterface<kova::ShellMsg> ui({1360, 860});
  for (auto _ : st) {
    ui.rebuild(kova::app_view(s, 1), r);
    ui.drop_view();
  }
}
BENCHMARK(BM_AppViewDefaultDeskLaidOut)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The default desk with its chrome: a chain tool (the Stable chain strip) and
// an overlay over it (0 the underlying chooser, 1 the desk menu, 2 the
// appearance panel), built and laid out as a frame does.
void BM_AppViewDefaultDeskWithChrome(benchmark::State& st) {
  kova::ui::theme_for_look(kova::ui::Look{});
  kova::FrameRing ring;
  kova::ShellState s = kova::shell_testing::desk_state(false);
  s.frame_ring = &ring;
  s.windows[1].panes[2].tool = kova::tool_by_id("flow-matrix");
  s.windows[1].panes[2].chain_tool = true;
  s.stable.last = kova::StableFetchResult{1736996400000, 12345, 9876, false, {{"SPX", 10000}, {"QQQ", 2345}}};
  s.member_email = "member@example.com";
  if (st.range(0) == 0) {
    kova::ShellChooser c;
    c.window = 1;
    c.pane = 1;
    for (const char* sym : {"SPX", "NDX", "RUT", "SPY", "QQQ", "IWM", "ES", "NQ", "GC", "CL", "BTCUSD", "EURUSD"})
      c.lines.push_back({sym, uint8_t(c.lines.size() < 6 ? 1 : 5), std::nullopt});
    s.chooser = c;
  } else if (st.range(0) == 1) {
    s.menu_window = 1;
  } else {
    s.appearance_window = 1;
  }
  kova::ui::Renderer r;
  kova::ui::UserInterface<kova::ShellMsg> ui({1360, 860});
  for (auto _ : st) {
    ui.rebuild(kova::app_view(s, 1), r);
    ui.drop_view();
  }
}
BENCHMARK(BM_AppViewDefaultDeskWithChrome)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
