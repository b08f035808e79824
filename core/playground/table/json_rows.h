#pragma once
// Tables from the two JSON row shapes the platform and tool specs use: a
// header with rows of values, and a list of objects. Bad data never fails:
// wrong kinds become missing entries and what passes the limits (20,000 rows,
// 40 columns, objects nested deeper than three levels) is dropped.

#include <map>
#include <string>

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

#include "core/playground/table/tool_table.h"

namespace kova::playground {

// A list of objects: names collected in first-seen order (each row's own
// names in byte order), kind by the first non-null value (a string makes a
// texts column).
ToolTable json_object_rows_to_table(const boost::json::array& rows);

// A header of names (non-strings skipped, first 40) and rows that are lists
// (other entries skipped); a name given twice takes its later value. Columns
// follow the header, flattened names after them.
ToolTable json_rows_to_table(const boost::json::array& header, const boost::json::array& rows);

// Adds the scalars of `value` to `out` under `prefix`, objects' members as
// prefix_member down to three levels; lists are dropped.
void flatten_json_row(const std::string& prefix, const boost::json::value& value, int depth,
                      std::map<std::string, boost::json::value>& out);

}  // namespace kova::playground
