#pragma once
// One refresh of a Playground tool: the member's settings become `$` values,
// every data source is read through the shared source cache within the
// caller's wait, the compute steps run (twice for an A/B comparison), every
// component is drawn and the back-test blocks and cards are added. Nothing
// fails the evaluation as a whole.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/playground/data/source_cache.h"
#include "core/playground/eval/components_build.h"
#include "core/playground/eval/evaluated_tool.h"
#include "core/playground/tooldoc/tool_doc.h"
#include "platform/clock.h"

namespace kova::playground {

// Runs the compute steps in order over `tables` (changed in place), adding the
// values of scalar and back-test steps to `values` and the lab figures to
// `figures`; gives the failed steps. Never fails as a whole.
using RunComputeSteps =
    std::function<std::vector<ComputeError>(const std::vector<ComputeStep>& steps, ToolTableMap& tables,
                                            ParamValues& values, ComputeBudget& budget, SourceReader& reader,
                                            LabFigures& figures)>;

// The sources each table's rows come from, following the spec's steps (not
// what a run did).
TableLineage build_table_lineage(const ToolSpec& spec);

// The shortest refresh among the sources (live 2 s, every N s; once none).
std::optional<uint64_t> tool_refresh_interval_ms(const ToolSpec& spec);

// Made once by the application with its source cache, compute runner and
// chart builder; evaluations may run on several threads at once.
class ToolEvaluator {
 public:
  // `clock` gives the monotonic time of waits, budgets and timings; it must
  // outlive the evaluator.
  ToolEvaluator(std::shared_ptr<SourceCache> cache, RunComputeSteps run_with, BuildChartComponent build_chart,
                const Clock& clock);

  // Blocks for at most about `wait_s` seconds plus the compute and drawing
  // budgets (250 ms each). `settings` keys beginning "~" pin values of the A
  // side of a comparison.
  EvaluatedTool evaluate_tool_spec(const ToolSpec& spec, const std::shared_ptr<SourceReader>& reader,
                                   const ParamSettings& settings, uint64_t wait_s, bool arabic) const;

 private:
  std::shared_ptr<SourceCache> cache_;
  RunComputeSteps run_with_;
  BuildChartComponent build_chart_;
  const Clock& clock_;
};

}  // namespace kova::playground
