// Boot to the first window task with an empty settings folder (target: at
// most 100 ms), and one layout file round trip.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "native/src/main/boot.h"
#include "native/src/desk/desk_windows.h"

namespace {

namespace fs = std::filesystem;

void BM_BootEmptySettingsFolder(benchmark::State& state) {
  char tmpl[] = "/tmp/kova-bench-boot-XXXXXX";
  const fs::path dir = ::mkdtemp(tmpl);
  for (auto _ : state) {
    kova::BootResult r = kova::app_boot(kova::BootOptions{dir, false});
    benchmark::DoNotOptimize(r.first_task.items.size());
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_BootEmptySettingsFolder)->Unit(benchmark::kMicrosecond);

void BM_LayoutTextRoundTrip(benchmark::State& state) {
  kova::Saved saved;
  for (int i = 0; i < 4; ++i) saved.last.push_back(kova::default_desk_window());
  for (auto _ : state) {
    const std::string text = kova::layout_to_json(saved);
    auto back = kova::layout_from_json(text);
    benchmark::DoNotOptimize(back);
  }
}
BENCHMARK(BM_LayoutTextRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace
