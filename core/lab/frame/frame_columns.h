#pragma once
// The column layer of the decision frame: storing columns, joining time-keyed
// tables, finding a variable by name (forward targets computed on request)
// and the catalogue of the lab's variables.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/lab/decision_frame.h"
#include "core/lab/lab_result.h"

namespace kova::lab {

// Stores `values` under `name` (replacing a column of that name); every value
// that is not finite is stored as NaN. For frames being built only.
void add_column(DecisionFrame& frame, std::string_view name, std::vector<double> values, ColumnKind kind);

// For each time the table row's k-th value, NaN when the table lacks it.
using TimeTable = std::unordered_map<int64_t, std::vector<double>>;
std::vector<double> column_at_times(std::span<const int64_t> times, const TimeTable& table, std::size_t k);

// A column as the lab reads it: a view of a stored column, or values computed
// for a target (which read the future).
struct FrameColumnRef {
  ColumnKind kind = ColumnKind::base;
  const std::vector<double>* stored = nullptr;
  std::vector<double> computed;

  std::span<const double> values() const { return stored ? std::span<const double>(*stored) : computed; }
  bool reads_future() const { return kind == ColumnKind::target; }
};

// A stored column by exact name; then "fwd_<n>m" (n 5..390 in steps of 5)
// and "fwd_close" as targets; else the unknown-variable message listing the
// frame's variables (and naming the missing data block for a catalogue
// variable the study did not load). Any number of threads at once.
LabResult<FrameColumnRef> frame_column(const DecisionFrame& frame, std::string_view name);

// 10,000 × ln(close[j + k] / close[j]) within the session, else NaN.
std::vector<double> forward_return_column(const DecisionFrame& frame, std::size_t k);

struct LabVariable {
  std::string_view name;
  std::string_view unit;
  std::string_view text_en;
  std::string_view text_ar;
  DataBlock block;
};

// The 52 variables a frame may hold, in catalogue order.
std::span<const LabVariable> lab_variables();

}  // namespace kova::lab
