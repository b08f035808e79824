// Cost of the main view: building the default desk (stub tools) and a desk
// of 16 panes, and building plus laying out the default desk as a frame does.

#include <benchmark/benchmark.h>

#include "native/src/shell/shell_test_support.h"

namespace {

kova::ShellState sixteen_pane_state() {
  using kova::DeskPaneNode;
  kova::ShellState s = kova::shell_testing::desk_state(false);
  kova::ShellWindow& w = s.windows[1];
  w.panes.clear();
  // A 4 x 4 grid: four columns of four panes.
  uint64_t split = 1;
  auto column = [&](kova::ShellPaneId first) {
    auto a = DeskPaneNode::split_of(split++, DeskPaneNode::Axis::horizontal, 0.5f, DeskPaneNode::leaf(first),
                                DeskPaneNode::leaf(first + 1));
    auto b = DeskPaneNode::split_of(split++, DeskPaneNode::Axis::horizontal, 0.5f, DeskPaneNode::leaf(first + 2),
                                DeskPaneNode::leaf(first + 3));
    return DeskPaneNode::split_of(split++, DeskPaneNode::Axis::horizontal, 0.5f, std::move(a), std::move(b));
  };
  auto left = DeskPaneNode::split_of(split++, DeskPaneNode::Axis::vertical, 0.5f, column(1), column(5));
  auto right = DeskPaneNode::split_of(split++, DeskPaneNode::Axis::vertical, 0.5f, column(9), column(13));
  w.layout = DeskPaneNode::split_of(split++, DeskPaneNode::Axis::vertical, 0.5f, std::move(left), std::move(right));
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

}  // namespace
