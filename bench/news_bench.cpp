// The news library's readers and the Market Climate and News Feed views,
// built and laid out as one frame does.
#include <benchmark/benchmark.h>

#include <string>

#include "core/json/json.h"
#include "core/news/climate_answer.h"
#include "core/news/news_dates.h"
#include "core/news/news_records.h"
#include "native/src/tool/tool_ref.h"
#include "native/src/tools/news_feed/news_feed.h"
#include "testing/fakes/news_answers.h"
#include "toolkit/theme/theme.h"
#include "toolkit/widget/user_interface.h"

namespace {

// 9 indices, 8 tape rows and 6 reasons.
std::string climate_answer() { return kova::testing::climate_full_answer(); }

std::string feed_answer(int n) { return kova::testing::news_feed_answer(size_t(n), 1'710'072'000, false); }

void BM_ParseClimate(benchmark::State& st) {
  const auto doc = *kova::json::parse_strict(climate_answer());
  for (auto _ : st) benchmark::DoNotOptimize(kova::news::read_climate(doc));
}
BENCHMARK(BM_ParseClimate)->Unit(benchmark::kMicrosecond);

void BM_ParseNewsFeed300(benchmark::State& st) {
  const auto doc = *kova::json::parse_strict(feed_answer(300));
  for (auto _ : st) benchmark::DoNotOptimize(kova::news::read_news_feed(doc));
}
BENCHMARK(BM_ParseNewsFeed300)->Unit(benchmark::kMicrosecond);

void BM_ParseDateTimeSecs(benchmark::State& st) {
  const std::string text = "2024-03-10T14:30:00+05:30";
  for (auto _ : st) benchmark::DoNotOptimize(kova::news::parse_date_time_secs(text));
}
BENCHMARK(BM_ParseDateTimeSecs);

void view_laid_out(benchmark::State& st, std::string_view tool_id, const std::string& path,
                   const std::string& answer) {
  kova::ui::theme_for_look(kova::ui::Look{});
  const kova::ToolRef tool = *kova::tool_by_id(tool_id);
  kova::ResponseCache cache;
  cache[kova::ReadKey{std::string(tool_id), path}].model = std::get<kova::PaneModel>(
      tool->parse_answer(kova::ReadRequest{path, 60}, *kova::json::parse_strict(answer)));
  const kova::PaneParams params;
  const kova::ManualClock clock(1'710'072'000'000'000);
  kova::ViewCtx ctx{tool_id, &cache, &params, "", nullptr, kova::Lang::en};
  ctx.wall_clock = &clock;
  kova::ui::Renderer r;
  kova::ui::UserInterface<kova::PaneMsg> ui({640, 800});
  for (auto _ : st) {
    ui.rebuild(tool->view(ctx), r);
    ui.drop_view();
  }
}

void BM_ClimateViewLaidOut(benchmark::State& st) {
  view_laid_out(st, "market-climate", "/api/edge/climate", climate_answer());
}
BENCHMARK(BM_ClimateViewLaidOut)->Unit(benchmark::kMicrosecond);

void BM_NewsFeedViewLaidOut(benchmark::State& st) {
  view_laid_out(st, "news-feed", "/api/news/feed?lang=en&limit=60", feed_answer(int(st.range(0))));
}
BENCHMARK(BM_NewsFeedViewLaidOut)->Arg(60)->Arg(300)->Unit(benchmark::kMicrosecond);

}  // namespace
