#pragma once
// The tool of every registry entry whose own tool is not built yet: the
// entry's identity and texts, every default operation, the fixed parse error
// of the device-only tools, the entry's margin rule, and one muted note that
// the tool is not available yet.
#include <memory>
#include <string_view>

#include "native/src/tool/entry_tool.h"

namespace kova::tools::not_available {

inline constexpr std::string_view kNotAvailableEn = "This tool is not available yet.";
inline constexpr std::string_view kNotAvailableAr = "هذه الأداة غير متاحة بعد.";

std::unique_ptr<Tool> make(const ToolEntry& entry);

// "<title>" over "This tool is not available yet." in the pane's language.
ToolElement view(const ViewCtx& ctx, std::string_view title);

}  // namespace kova::tools::not_available
