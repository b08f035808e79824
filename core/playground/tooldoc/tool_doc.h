#pragma once
// A Playground tool spec: the JSON document in which an agent or the member
// describes a tool, read into a checked model or refused with the errors an
// agent needs to mend it.

#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "core/playground/tooldoc/components.h"
#include "core/playground/tooldoc/compute_steps.h"
#include "core/playground/tooldoc/data_sources.h"
#include "core/playground/tooldoc/layout.h"
#include "core/playground/tooldoc/params.h"
#include "core/playground/tooldoc/doc_errors.h"

namespace kova::playground {

struct ToolSpec {
  std::string title_en;  // at most 60 characters each
  std::string title_ar;
  std::string icon = "chart";
  std::vector<SpecParam> params;         // key byte order of their ids
  std::vector<DataSourceSpec> data;      // key byte order of their names
  std::vector<ComputeStep> compute;      // document order
  std::vector<ComponentSpec> components;  // document order
  LayoutNode layout;
};

enum class SpecOrigin : std::uint8_t {
  document,           // a tool spec: size limit, outside-reference guard, no inline data
  chart_description,  // built from an agent's chart description
};

// Reads a spec in one pass (parameters, data, compute steps, components,
// layout), collecting at most 20 errors in reading order. The spec comes back
// only when no error was found. Pure; any thread; no I/O.
tl::expected<ToolSpec, std::vector<SpecError>> parse_tool_spec(const JsonValue& spec,
                                                               SpecOrigin origin = SpecOrigin::document);

// The one reader of spec texts: JSON (nesting at most 64 deep) in which a key
// given twice keeps its last value; a text that is no JSON gives one error at
// "/" with the reader's message.
tl::expected<JsonValue, std::vector<SpecError>> read_spec_text(std::string_view text);

// Reads and checks a spec text in one call.
tl::expected<ToolSpec, std::vector<SpecError>> parse_tool_spec_text(std::string_view text);

// A sorted-key JSON summary of an accepted spec (parameters, sources with their
// arguments and refresh, steps with their tables, components, layout with
// weights), as shown to agents and kept in tests.
JsonValue tool_spec_summary(const ToolSpec& spec);

}  // namespace kova::playground
