// The Economic Calendar: its answer reader, filter and grouping, the history
// chart's draw, and the pane built and laid out as one frame does.
#include <benchmark/benchmark.h>

#include <string>

#include "core/json/json.h"
#include "core/news/news_dates.h"
#include "native/src/tool/tool_ref.h"
#include "native/src/tools/economic_calendar/economic_calendar.h"
#include "native/src/tools/economic_calendar/history_chart.h"
#include "testing/fakes/calendar_answers.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widget/user_interface.h"

namespace {

namespace ec = kova::tools::economic_calendar;

const int64_t kBenchNow = *kova::news::parse_date_time_secs("2025-03-06T12:00:00Z");
const int64_t kBenchWeek = ec::week_of_day(kBenchNow / 86'400);

std::string week_answer(size_t n) { return kova::testing::calendar_week_answer(kBenchWeek, n, kBenchNow); }

void BM_CalendarParse1500(benchmark::State& st) {
  const auto doc = *kova::json::parse_strict(week_answer(1500));
  for (auto _ : st) benchmark::DoNotOptimize(ec::economic_calendar_parse("/api/news/terminal/calendar?week=x", doc));
}
BENCHMARK(BM_CalendarParse1500)->Unit(benchmark::kMicrosecond);

void BM_CalendarFilterAndGroups1500(benchmark::State& st) {
  const auto events = kova::news::read_calendar_events(*kova::json::parse_strict(week_answer(1500)));
  const kova::PaneParams params{{"impacts", "high,medium"}, {"search", "cpi"}};
  const kova::ReadParams rp{"", &params, kova::Lang::en};
  for (auto _ : st) {
    const auto kept = ec::calendar_filter(events, ec::calendar_filter_of(rp));
    benchmark::DoNotOptimize(ec::day_groups(kept));
    benchmark::DoNotOptimize(ec::next_release_id(kept, kBenchNow));
  }
}
BENCHMARK(BM_CalendarFilterAndGroups1500)->Unit(benchmark::kMicrosecond);

void BM_HistoryChartDraw200(benchmark::State& st) {
  const auto history = kova::news::read_release_history(*kova::json::parse_strict(
      kova::testing::calendar_history_answer(kova::testing::HistoryShape::kPlain, 200, kBenchNow)));
  const auto bars = ec::build_history_bars(history.points, std::nullopt, history.title);
  kova::ui::Renderer r;
  for (auto _ : st) {
    kova::ui::Frame f(r, {560, 220});
    ec::draw_release_history(f, bars, 300.0f);
    benchmark::DoNotOptimize(std::move(f).into_geometry());
  }
}
BENCHMARK(BM_HistoryChartDraw200)->Unit(benchmark::kMicrosecond);

// The pane at 1,400 px with `releases` in the week and, when `points` > 0, a
// history of that many points open beside it.
void BM_CalendarViewLaidOut(benchmark::State& st) {
  kova::ui::theme_for_look(kova::ui::Look{});
  const kova::ToolRef tool = *kova::tool_by_id("economic-calendar");
  kova::ResponseCache cache;
  const std::string week_path = "/api/news/terminal/calendar?week=2025-03-02";
  const std::string hist_path = "/api/news/terminal/calendar/history?ebaseId=1000";
  cache[kova::ReadKey{"economic-calendar", week_path}].model =
      ec::economic_calendar_parse(week_path, *kova::json::parse_strict(week_answer(size_t(st.range(0)))));
  kova::PaneParams params;
  if (st.range(1) > 0) {
    params["open"] = "1000";
    cache[kova::ReadKey{"economic-calendar", hist_path}].model = ec::economic_calendar_parse(
        hist_path, *kova::json::parse_strict(kova::testing::calendar_history_answer(
                       kova::testing::HistoryShape::kPlain, size_t(st.range(1)), kBenchNow)));
  }
  const kova::ManualClock clock(kBenchNow * 1'000'000);
  kova::ViewCtx ctx{"economic-calendar", &cache, &params, "", nullptr, kova::Lang::en};
  ctx.wall_clock = &clock;
  ctx.content_width = 1400;
  kova::ui::Renderer r;
  kova::ui::UserInterface<kova::PaneMsg> ui({1400, 900});
  for (auto _ : st) {
    ui.rebuild(tool->view(ctx), r);
    ui.drop_view();
  }
}
BENCHMARK(BM_CalendarViewLaidOut)->Args({120, 120})->Args({1500, 0})->Unit(benchmark::kMicrosecond);

}  // namespace
