#pragma once
// The lab step of a tool spec: a saved Lab study or script run as one compute
// step. A spec never carries code; the step only names what the Lab holds.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/playground/tooldoc/doc_errors.h"

namespace kova::playground {

struct LabStepSpec {
  std::string as;
  std::string lab_ref;                                      // "study:<id>" or "script:<id>"
  std::vector<std::pair<std::string, std::string>> inputs;  // (lab name, table), key order
  std::vector<std::pair<std::string, JsonValue>> params;    // key order, at most 16
  std::vector<std::string> outputs;                         // at most 6
  std::vector<std::string> figures;                         // at most 4
  std::uint32_t timeout_ms = 2000;
};

// Reads a compute step whose "op" is "lab" at `path`, appending "{as}_{output}"
// for each output to `table_names`. Nothing when the step is not an object or
// does not name exactly one of "study" and "script" (after its error).
std::optional<LabStepSpec> parse_lab_step(SpecErrorList& errors, const JsonValue& step,
                                          std::string_view path,
                                          std::vector<std::string>& table_names);

}  // namespace kova::playground
