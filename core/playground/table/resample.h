#pragma once
// Turning many rows into fewer: grouping rows that share a key, and bars of a
// longer length from a table with a time column "t". Both charge 4 per row
// to the budget before any group is built.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/playground/compute/budget.h"
#include "core/playground/table/tool_table.h"

namespace kova::playground {

enum class AggKind : uint8_t { first, last, min, max, sum, mean, count, std, median };

struct Aggregation {
  std::string column;
  AggKind kind = AggKind::last;
};

// "first", "last", "min", "max", "sum", "mean", "count", "std", "median".
std::string_view agg_kind_name(AggKind k);
std::optional<AggKind> agg_kind_from_name(std::string_view name);

enum class KeepTexts : bool { no, yes };

// Groups the rows by key (rounded to a thousandth; rows with a missing key
// belong to no group), ascending, and aggregates each listed column (an empty
// list: `default_aggregations`). The result starts with the key column.
// Fails with "no column \"<name>\" to aggregate; the columns are: <names>" or
// the budget's message.
Result<ToolTable> group_table_rows(const ToolTable& table, const std::vector<double>& keys, std::string_view key_name,
                                   const std::vector<Aggregation>& aggregations, ComputeBudget& budget,
                                   KeepTexts keep_texts);

// Bars of `every_ms`: aligned to multiples since 1970 UTC below a day; New
// York days for one day; New York weeks from Monday above. Fails with
// "resample needs a time column \"t\"; the columns are: <names>".
Result<ToolTable> resample_table(const ToolTable& table, int64_t every_ms, const std::vector<Aggregation>& aggregations,
                                 ComputeBudget& budget);

// Each column but the key and "t", by its name: open first, high max, low min,
// volume, prints, trades, bought, sold, net, contracts and "*_premium" sum
// ("largest*_premium" last), every other last.
std::vector<Aggregation> default_aggregations(const std::vector<std::string>& names, std::string_view key_name);

}  // namespace kova::playground
