#pragma once
// The data section of a spec: names bound to the terminal's own sources.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/playground/data/source_catalogue.h"
#include "core/playground/tooldoc/doc_errors.h"
#include "core/playground/table/tool_table.h"

namespace kova::playground {


struct DataSourceSpec {
  std::string name;
  SourceKind source = SourceKind::quote;
  // Argument name to text, as given: normalised symbols, "$name" references
  // kept with their "$". Absent optional arguments are not in it.
  std::map<std::string, std::string> args;
  SourceRefresh refresh;
  // An inline source only: the rows it carries.
  std::shared_ptr<const ToolTable> inline_table;
};

// Reads "data" (or nullptr) into `sources` in key byte order, appending each
// kept source's name to `table_names`. `defined_names` are the $names a
// "$name" argument may use.
void read_spec_data(SpecErrorList& errors, const JsonValue* data_value,
                    const std::vector<std::string>& defined_names, bool from_chart_description,
                    std::vector<DataSourceSpec>& sources, std::vector<std::string>& table_names);

}  // namespace kova::playground
