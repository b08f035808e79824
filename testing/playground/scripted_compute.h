#pragma once
// Stand-ins for the compute step runner and the chart builder in tests: the
// runner writes the tables and values given per step index and returns the
// step errors given; the chart builder records what it was handed.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/playground/eval/tool_evaluator.h"

namespace kova::testing {

struct ScriptedStep {
  std::vector<std::string> needs;  // tables that must be there, else the step fails
  std::map<std::string, playground::ToolTable> writes;
  std::map<std::string, playground::ScalarValue> values;
  std::optional<std::string> error;
  // Values that take the named parameter value into account (e.g. an A/B run):
  // the value `from` is copied under `to`.
  std::vector<std::pair<std::string, std::string>> copy_values;
  uint64_t charge = 0;  // element operations charged to the budget
};

class ScriptedRunWith {
 public:
  void script(size_t step, ScriptedStep s) { state_->steps[step] = std::move(s); }
  size_t runs() const {
    std::lock_guard g(state_->mu);
    return state_->runs;
  }
  // The value of `name` seen by each run, in order.
  std::vector<std::optional<playground::ScalarValue>> seen(const std::string& name) const {
    std::lock_guard g(state_->mu);
    const auto it = state_->seen.find(name);
    return it == state_->seen.end() ? std::vector<std::optional<playground::ScalarValue>>{} : it->second;
  }
  void watch(const std::string& name) { state_->seen[name]; }

  playground::RunComputeSteps runner() const {
    return [state = state_](const std::vector<playground::ComputeStep>& steps, playground::ToolTableMap& tables,
                            playground::ParamValues& values, playground::ComputeBudget& budget,
                            playground::SourceReader&, playground::LabFigures& figures) {
      std::vector<playground::ComputeError> errors;
      {
        std::lock_guard g(state->mu);
        ++state->runs;
        for (auto& [name, list] : state->seen) {
          const auto it = values.find(name);
          list.push_back(it == values.end() ? std::nullopt : std::optional(it->second));
        }
      }
      for (size_t i = 0; i < steps.size(); ++i) {
        const auto it = state->steps.find(i);
        if (it == state->steps.end()) continue;
        const ScriptedStep& s = it->second;
        bool failed = false;
        for (const std::string& need : s.needs)
          if (!tables.contains(need)) {
            errors.push_back({i, "table \"" + need + "\" is not there (its source is loading or failed)"});
            failed = true;
            break;
          }
        if (failed) continue;
        if (s.charge > 0)
          if (auto charged = playground::charge_compute_budget(budget, s.charge); !charged) {
            errors.push_back({i, charged.error().text});
            continue;
          }
        if (s.error) {
          errors.push_back({i, *s.error});
          continue;
        }
        for (const auto& [name, table] : s.writes) tables[name] = table;
        for (const auto& [name, value] : s.values) values[name] = value;
        for (const auto& [from, to] : s.copy_values)
          if (const auto v = values.find(from); v != values.end()) values[to] = v->second;
        figures["step" + std::to_string(i) + ".fig"] = boost::json::value(static_cast<int64_t>(i));
      }
      return errors;
    };
  }

 private:
  struct State {
    mutable std::mutex mu;
    std::map<size_t, ScriptedStep> steps;
    size_t runs = 0;
    std::map<std::string, std::vector<std::optional<playground::ScalarValue>>> seen;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

class RecordingChartBuilder {
 public:
  struct Call {
    std::string id;
    size_t rows = 0;
    std::vector<std::string> figures;
  };
  std::vector<Call> calls() const {
    std::lock_guard g(state_->mu);
    return state_->calls;
  }
  void fail_with(std::string error) { state_->error = std::move(error); }

  playground::BuildChartComponent builder() const {
    return [state = state_](const playground::ComponentSpec& component, const playground::ToolTable& table,
                            const playground::ToolTableMap&, const playground::ParamValues&,
                            playground::ComputeBudget&, bool,
                            const playground::LabFigures& figures) -> Result<playground::DrawnChart> {
      std::lock_guard g(state->mu);
      Call call{component.id, table.rows, {}};
      for (const auto& [name, doc] : figures) call.figures.push_back(name);
      state->calls.push_back(std::move(call));
      if (state->error) return fail(*state->error);
      playground::DrawnChart chart;
      chart.kind = std::string(playground::chart_kind_name(std::get<playground::ChartSpec>(component.body).kind));
      return chart;
    };
  }

 private:
  struct State {
    mutable std::mutex mu;
    std::vector<Call> calls;
    std::optional<std::string> error;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace kova::testing
