#pragma once
// The tables of a Playground evaluation. Every data source yields one, every
// compute step reads and makes them, and components draw from them. A table
// has at most 40 columns of equal length; producers keep it to 20,000 rows.
// Plain values: every operation copies.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/error.h"

namespace kova::playground {

inline constexpr size_t kMaxTableColumns = 40;
inline constexpr size_t kMaxTableRows = 20'000;

// Numbers (missing = NaN) or texts (missing = the empty text).
struct ToolColumn {
  std::variant<std::vector<double>, std::vector<std::string>> data;

  ToolColumn() = default;
  ToolColumn(std::vector<double> v) : data(std::move(v)) {}           // NOLINT: a column of numbers
  ToolColumn(std::vector<std::string> v) : data(std::move(v)) {}      // NOLINT: a column of texts
  bool is_numbers() const { return data.index() == 0; }
  size_t size() const;
  const std::vector<double>& numbers() const { return std::get<0>(data); }
  std::vector<double>& numbers() { return std::get<0>(data); }
  const std::vector<std::string>& texts() const { return std::get<1>(data); }
  std::vector<std::string>& texts() { return std::get<1>(data); }
};

struct ToolTable {
  std::vector<std::string> names;  // display order; no two equal
  std::vector<ToolColumn> columns; // one per name, same position
  size_t rows = 0;
};

// The evaluation's tables by name, in byte order of the names.
using ToolTableMap = std::map<std::string, ToolTable, std::less<>>;

// The first column named exactly `name`, or null.
const ToolColumn* find_column(const ToolTable& table, std::string_view name);

// The names joined by ", " (for messages that list what exists).
std::string join_names(const std::vector<std::string>& names);

// Adds or replaces a column (taken over). Fails, leaving the table as it was,
// with "column \"<name>\" has <n> rows, the table has <rows>" when the table
// has a column and the lengths differ, or "a table holds at most 40 columns".
// A replaced column keeps its position; the first column sets `rows`.
Result<void> table_set_column(ToolTable& table, std::string name, ToolColumn column);

ToolColumn clone_column(const ToolColumn& column);

// A copy keeping the rows at `indexes`, in that order; an index past the end
// gives a missing entry. `rows` of the result is the number of indexes.
ToolTable table_take_rows(const ToolTable& table, const std::vector<size_t>& indexes);

enum class SortOrder : uint8_t { ascending, descending };

// A stable sort by the first column of that name: numbers by total order with
// missing values last in both directions, texts by bytes. None when absent.
std::optional<ToolTable> sort_table_rows(const ToolTable& table, std::string_view name, SortOrder order);

// Turns a text column "ts" of time stamps into a numbers column "t" (ms since
// 1970 UTC, NaN where a text does not read) put first; the "ts" column stays.
// Nothing happens without "ts", with a numbers "ts", or when no text reads.
void parse_ts_column(ToolTable& table);

// Moves the first column named "t" to position 0.
void move_time_column_first(ToolTable& table);

// The labels of a day number (days since 1970-01-01): English "Mon 2 Mar" and
// the same in Arabic weekday and month names.
std::pair<std::string, std::string> day_label_pair(int64_t day);

}  // namespace kova::playground
