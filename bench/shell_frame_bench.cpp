// The shell's per-frame cost on the application side: what the screens read
// of the application state for one window (a desk window of twelve panes,
// the most a window holds), built afresh, brought up to date from the last
// frame as the window host does, and with the window's view built from it.

#include <benchmark/benchmark.h>

#include "native/src/desk/desk_windows.h"
#include "native/src/main/shell_bridge.h"
#include "native/src/shell/shell_view.h"
#include "toolkit/theme/theme.h"

namespace {

kova::App twelve_pane_app() {
  using kova::PaneSpec;
  using kova::Tree;
  const char* tools[] = {"gamma-levels", "alerts", "live-chart", "realtime-gex", "news-feed", "flow-matrix"};
  int next = 0;
  auto pane = [&] {
    PaneSpec p{tools[next % 6], "SPX", {{"src", "stream"}, {"range", "20"}, {"mode", "net"}}, uint8_t(next % 3)};
    ++next;
    return kova::pane_tree(std::move(p));
  };
  // Three columns of four panes.
  auto column = [&] {
    Tree top = kova::split_tree(true, 0.5f, pane(), pane());
    Tree bottom = kova::split_tree(true, 0.5f, pane(), pane());
    return kova::split_tree(true, 0.5f, std::move(top), std::move(bottom));
  };
  Tree left = kova::split_tree(false, 0.34f, column(), column());
  kova::WinSpec spec;
  spec.w = 1600;
  spec.h = 900;
  spec.tree = kova::split_tree(false, 0.66f, std::move(left), column());
  kova::App app;
  app.access_token = "token";
  app.notice_accepted = true;
  kova::open_desk_window(app, spec);
  return app;
}

void BM_ShellFrameStateOf(benchmark::State& st) {
  const kova::App app = twelve_pane_app();
  kova::ShellViewState view;
  for (auto _ : st) benchmark::DoNotOptimize(kova::shell_state_of(app, view));
}
BENCHMARK(BM_ShellFrameStateOf)->Unit(benchmark::kMicrosecond);

// As a window host does it: the window's state of the last frame brought up
// to date.
void BM_ShellFrameStateRefresh(benchmark::State& st) {
  const kova::App app = twelve_pane_app();
  kova::ShellViewState view;
  kova::ShellState s;
  for (auto _ : st) {
    kova::refresh_shell_state(app, view, s);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_ShellFrameStateRefresh)->Unit(benchmark::kMicrosecond);

void BM_ShellFrameStateAndView(benchmark::State& st) {
  kova::ui::theme_for_look(kova::ui::Look{});
  const kova::App app = twelve_pane_app();
  const kova::WindowId window = app.windows.begin()->first;
  kova::ShellViewState view;
  kova::ShellState s;
  for (auto _ : st) {
    kova::refresh_shell_state(app, view, s);
    benchmark::DoNotOptimize(kova::app_view(s, window));
  }
}
BENCHMARK(BM_ShellFrameStateAndView)->Unit(benchmark::kMicrosecond);

}  // namespace
