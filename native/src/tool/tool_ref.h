#pragma once
// A shared reference to one registered tool and the registry lookups: what
// the application model and callers that only hold or find tools need,
// without the tool interface and the widget headers (tool.h).
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "native/src/tool/pane_model.h"

namespace kova {

class Tool;

// A shared reference to one registered tool; valid for the life of the
// process and freely copied. Compares by identity. Calling through it needs
// tool.h.
struct ToolRef {
  const Tool* tool = nullptr;

  std::string_view id() const;  // tool->id()
  const Tool* operator->() const { return tool; }
  const Tool& operator*() const { return *tool; }
  friend bool operator==(const ToolRef& a, const ToolRef& b) { return a.tool == b.tool; }
};

// All tools in picker order. Filled during static initialisation; code that
// runs before `main` finds tools through `tool_by_id` instead.
inline constexpr size_t kToolCount = 65;
extern const std::span<const ToolRef> TOOLS;  // NOLINT: the registry's name

// The tool with this id, also under the five older ids ("news", "gamma",
// "drift", "climate", "calendar"); exact, case-sensitive; none when unknown.
std::optional<ToolRef> tool_by_id(std::string_view id);

}  // namespace kova
