// libFuzzer target: any bytes as a spec text, read in both modes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/playground/tooldoc/tool_doc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kova::playground;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto doc = read_spec_text(text);
  if (!doc) return 0;
  for (SpecOrigin origin : {SpecOrigin::document, SpecOrigin::chart_description}) {
    auto spec = parse_tool_spec(*doc, origin);
    if (spec) (void)tool_spec_summary(*spec);
    else if (spec.error().empty() || spec.error().size() > SpecErrorList::kMost) __builtin_trap();
  }
  return 0;
}
