#pragma once
// The one view shared by every registered tool whose pane is not built yet.
#include <string_view>

#include "native/src/tool/tool.h"

namespace kova {

// "<title> is not available yet." in the pane's language, as a muted note.
ToolElement not_available_view(const ViewCtx& ctx, std::string_view title);

inline constexpr std::string_view kNotAvailableEn = "This tool is not available yet.";
inline constexpr std::string_view kNotAvailableAr = "هذه الأداة غير متاحة بعد.";

}  // namespace kova
