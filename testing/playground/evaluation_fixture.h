#pragma once
// A tool evaluator over scripted parts, for tests: specs are JSON read by the
// spec reader, sources answer from a scripted fetch, compute steps from a
// scripted runner, charts from a recording builder.

#include <chrono>
#include <memory>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

#include "core/playground/eval/tool_evaluator.h"
#include "testing/playground/scripted_compute.h"
#include "testing/playground/scripted_fetch.h"
#include "testing/playground/scripted_source_reader.h"

namespace kova::testing {

inline playground::ToolTable numbers_table(
    std::initializer_list<std::pair<std::string, std::vector<double>>> columns) {
  playground::ToolTable t;
  for (const auto& [name, values] : columns) EXPECT_TRUE(playground::table_set_column(t, name, values));
  return t;
}

inline playground::ToolSpec read_spec(std::string_view json) {
  auto spec = playground::parse_tool_spec_text(json);
  if (!spec) {
    ADD_FAILURE() << spec.error().front().path << ": " << spec.error().front().message;
    return {};
  }
  return std::move(*spec);
}

struct EvaluationFixture : ::testing::Test {
  ManualClock clock;
  ScriptedFetch fetch{clock};
  ScriptedRunWith run;
  RecordingChartBuilder charts;
  std::shared_ptr<ScriptedSourceReader> reader = std::make_shared<ScriptedSourceReader>();
  std::shared_ptr<playground::SourceCache> cache = std::make_shared<playground::SourceCache>(fetch.fetcher(), clock);
  playground::ToolEvaluator evaluator{cache, run.runner(), charts.builder(), clock};

  playground::EvaluatedTool evaluate(const playground::ToolSpec& spec, const playground::ParamSettings& settings = {},
                                     bool arabic = false, uint64_t wait_s = 0) {
    return evaluator.evaluate_tool_spec(spec, reader, settings, wait_s, arabic);
  }
  // Starts every read, lets them finish, then evaluates.
  playground::EvaluatedTool evaluate_loaded(const playground::ToolSpec& spec,
                                            const playground::ParamSettings& settings = {}, bool arabic = false) {
    evaluate(spec, settings, arabic);
    settle();
    return evaluate(spec, settings, arabic);
  }
  void settle() {
    for (int i = 0; i < 5000 && cache->live_reads() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(cache->live_reads(), 0u);
  }
};

template <class T>
const T& drawn_as(const playground::EvaluatedComponent& c) {
  static const T kNone{};
  const T* d = std::get_if<T>(&c.drawn);
  if (!d) ADD_FAILURE() << c.id << " has no such drawn content";
  return d ? *d : kNone;
}

}  // namespace kova::testing
