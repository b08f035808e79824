// Cost of the desk chrome: a 12-pane desk with the full top bar and pane
// title bars built and laid out as a frame does, one pane's title bar, the
// top bar alone, and the palette's rows over the whole registry.

#include <benchmark/benchmark.h>

#include "native/src/shell/desk_chrome.h"
#include "native/src/shell/palette_results.h"
#include "native/src/shell/shell_test_support.h"

namespace {

// 10:00 New York on a trading day, the stream open, a strip of six symbols.
void chrome_bench_facts(kova::ChromeFacts& f) {
  f.system_ms = f.now_ms = 1797433200000;
  f.mono_ms = 9'000'000;
  f.stream.state = 2;
  f.stream.last_frame_mono = f.mono_ms - 300;
  f.stream.feed_flag = 1;
  f.stream.print_age_ms = 0;
  f.tape_newest_ms = f.now_ms - 700;
  f.unseen_alerts = 3;
  f.strip = {"SPX", "NDX", "ES", "NQ", "BTC", "VIX"};
  f.quote = [now = f.now_ms](std::string_view) {
    kova::SymbolQuote q;
    q.price = 6012.25;
    q.change = 12.5;
    q.change_pct = 0.21;
    q.source = "options feed";
    q.update_ms = 6000;
    q.time = now - 800;
    return std::optional(q);
  };
}

kova::ShellState twelve_pane_state() {
  using N = kova::ui::PaneNode;
  using A = kova::ui::SplitAxis;
  using kova::ui::PaneId;
  using kova::ui::SplitId;
  kova::ShellState s = kova::shell_testing::desk_state(false);
  kova::ShellWindow& w = s.windows[1];
  w.width = 1920;
  w.height = 1080;
  w.panes.clear();
  // Four columns of three panes.
  uint64_t split = 1;
  auto column = [&](kova::ShellPaneId first) {
    auto low = N::split(SplitId{split++}, A::Horizontal, 0.5f, N::leaf(PaneId{first + 1}), N::leaf(PaneId{first + 2}));
    return N::split(SplitId{split++}, A::Horizontal, 0.33f, N::leaf(PaneId{first}), std::move(low));
  };
  auto left = N::split(SplitId{split++}, A::Vertical, 0.5f, column(1), column(4));
  auto right = N::split(SplitId{split++}, A::Vertical, 0.5f, column(7), column(10));
  w.layout = N::split(SplitId{split++}, A::Vertical, 0.5f, std::move(left), std::move(right));
  for (kova::ShellPaneId id = 1; id <= 12; ++id) {
    kova::ShellPane p;
    p.tool = kova::TOOLS[(id * 5) % kova::TOOLS.size()];
    p.symbol = "SPX";
    w.panes[id] = std::move(p);
  }
  chrome_bench_facts(s.chrome);
  return s;
}

void BM_ShellChromeTwelvePaneDesk(benchmark::State& st) {
  kova::ui::theme_for_look(kova::ui::Look{});
  kova::FrameRing ring;
  kova::ShellState s = twelve_pane_state();
  s.frame_ring = &ring;
  kova::ui::Renderer r;
  kova::ui::UserInterface<kova::ShellMsg> ui({1920, 1080});
  for (auto _ : st) {
    ui.rebuild(kova::app_view(s, 1), r);
    ui.drop_view();
  }
}
BENCHMARK(BM_ShellChromeTwelvePaneDesk)->Unit(benchmark::kMicrosecond);

void BM_ShellChromeOnePaneTitleBar(benchmark::State& st) {
  kova::ui::theme_for_look(kova::ui::Look{});
  kova::ShellState s = twelve_pane_state();
  kova::PaneBodyCtx ctx;
  ctx.state = &s;
  ctx.window = 1;
  ctx.several_panes = true;
  ctx.widths[1] = 640;
  const kova::ShellPane& pane = s.windows[1].panes[1];
  for (auto _ : st) benchmark::DoNotOptimize(kova::pane_title_bar(ctx, 1, pane, false));
}
BENCHMARK(BM_ShellChromeOnePaneTitleBar)->Unit(benchmark::kMicrosecond);

void BM_ShellChromeTopBar(benchmark::State& st) {
  kova::ui::theme_for_look(kova::ui::Look{});
  kova::ShellState s = twelve_pane_state();
  s.saved_desks = {"Morning", "Flow", "Vol"};
  s.desk_name = "Flow";
  s.member_email = "member@example.com";
  for (auto _ : st) benchmark::DoNotOptimize(kova::top_bar(s, 1));
}
BENCHMARK(BM_ShellChromeTopBar)->Unit(benchmark::kMicrosecond);

void BM_ShellChromePaletteResults(benchmark::State& st) {
  kova::ShellState s = kova::shell_testing::desk_state(false);
  for (auto _ : st) benchmark::DoNotOptimize(kova::palette_results(s, "fl"));
}
BENCHMARK(BM_ShellChromePaletteResults)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The status bars of four windows of twelve panes, one view pass: each bar
// building the live-follow list over every window (0), or the pass sharing
// one list (1, as the bridge hands it).
void BM_ShellChromeStatusBarsFourWindows(benchmark::State& st) {
  kova::ui::theme_for_look(kova::ui::Look{});
  kova::ShellState s = twelve_pane_state();
  for (kova::ShellWindowId w = 2; w <= 4; ++w) s.windows[w] = s.windows[1];
  const bool shared = st.range(0) == 1;
  for (auto _ : st) {
    s.live_follow.reset();
    if (shared) s.live_follow = std::make_shared<const std::vector<std::string>>(kova::live_follow_list(s));
    for (kova::ShellWindowId w = 1; w <= 4; ++w) benchmark::DoNotOptimize(kova::status_bar(s, w));
  }
}
BENCHMARK(BM_ShellChromeStatusBarsFourWindows)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
