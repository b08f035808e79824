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
#include "toolkit/theme/theme.h"
#include "toolkit/widget/user_interface.h"

namespace {

std::string climate_answer() {
  std::string tape;
  const char* names[] = {"DJI", "NDX", "RUT", "SPX", "VIX", "VVIX", "VXN", "RVX"};
  for (const char* n : names) {
    if (!tape.empty()) tape += ",";
    tape += std::string("\"") + n + R"(":{"level":5012.3,"change_pct":"+0.42","prev_close":4990.12,"prev_close_date":"2026-03-13"})";
  }
  std::string vols;
  for (std::string_view n : kova::news::kVolIndexNames) {
    if (!vols.empty()) vols += ",";
    vols += "\"" + std::string(n) + R"(":{"close":18.2,"change_1d_pct":-1.5,"pct_252":63})";
  }
  return R"({"regime":{"label":"calm","reasons":["r1","r2","r3","r4","r5","r6"]},"tape":{)" + tape +
         R"(},"vol_indices":{"term":{"shape":"contango"},)" + vols + "}}";
}

std::string feed_answer(int n) {
  const char* topics[] = {"FX", "Equities", "Energy", "Central Banks", "Crypto"};
  const char* impacts[] = {"high", "medium", "data-release", "normal"};
  std::string items;
  for (int i = 0; i < n; ++i) {
    if (i > 0) items += ",";
    char ts[32];
    std::snprintf(ts, sizeof ts, "2024-03-%02dT%02d:%02d:00Z", 10 - i / 144, (i / 6) % 24, (i * 7) % 60);
    items += std::string(R"({"headline":"Markets move as the central bank holds rates steady, item )") +
             std::to_string(i) + R"(","ts":")" + ts + R"(","impact":")" + impacts[i % 4] + R"(","topic":")" +
             topics[i % 5] +
             R"(","currencies":["USD","EUR"],"summary":"A one-paragraph summary of the published news item."})";
  }
  return R"({"as_of":"2024-03-10T12:00:00Z","items":[)" + items + "]}";
}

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
