#include <array>
#include <memory>
#include <vector>

#include "native/src/tool/entry_tool.h"
#include "native/src/tool/registry.h"
#include "native/src/tool/tool.h"
#include "native/src/tools/not_available/not_available.h"
#include "native/src/tools/tool_list.h"
#include "native/src/tools/us_options_guard/us_options_guard.h"

namespace kova {

#define KOVA_DECLARE_TOOL(tool_id, folder)            \
  namespace tools::folder {                           \
  std::unique_ptr<Tool> make(const ToolEntry& entry); \
  }
KOVA_BUILT_TOOLS(KOVA_DECLARE_TOOL)
#undef KOVA_DECLARE_TOOL

namespace registry_detail {

struct BuiltTool {
  std::string_view id;
  ToolMaker make = nullptr;
};

#define KOVA_BUILT_TOOL_ROW(tool_id, folder) BuiltTool{tool_id, &tools::folder::make},
constexpr BuiltTool kBuiltTools[] = {KOVA_BUILT_TOOLS(KOVA_BUILT_TOOL_ROW) BuiltTool{}};
#undef KOVA_BUILT_TOOL_ROW

// Each entry's own tool, or the "not available yet" tool; built once, in
// picker order, and kept for the life of the process.
const std::vector<std::unique_ptr<Tool>>& entry_tools() {
  static const auto tools = [] {
    std::vector<std::unique_ptr<Tool>> out;
    for (const ToolEntry& entry : tool_entries()) {
      ToolMaker make = &tools::not_available::make;
      for (const BuiltTool& built : kBuiltTools)
        if (built.make && built.id == entry.id) make = built.make;
      std::unique_ptr<Tool> tool = make(entry);
      if (entry.has(kToolGuarded)) tool = make_us_options_guard(std::move(tool));
      out.push_back(std::move(tool));
    }
    return out;
  }();
  return tools;
}

std::array<ToolRef, kToolCount> make_refs() {
  std::array<ToolRef, kToolCount> refs{};
  const auto& tools = entry_tools();
  for (size_t i = 0; i < kToolCount; ++i) refs[i] = ToolRef{tools[i].get()};
  return refs;
}

const std::array<ToolRef, kToolCount>& refs() {
  static const auto r = make_refs();
  return r;
}

}  // namespace registry_detail

std::span<const std::string_view> built_tool_ids() {
  static const auto ids = [] {
    std::vector<std::string_view> out;
    for (const auto& built : registry_detail::kBuiltTools)
      if (built.make) out.push_back(built.id);
    return out;
  }();
  return ids;
}

const std::span<const ToolRef> TOOLS = registry_detail::refs();  // NOLINT

std::optional<ToolRef> tool_by_id(std::string_view id) {
  static constexpr std::pair<std::string_view, std::string_view> kOldIds[] = {
      {"news", "news-feed"},         {"gamma", "gamma-levels"},         {"drift", "net-drift"},
      {"climate", "market-climate"}, {"calendar", "economic-calendar"},
  };
  for (const auto& [old_id, current] : kOldIds)
    if (id == old_id) {
      id = current;
      break;
    }
  for (const ToolRef& t : registry_detail::refs())
    if (t.id() == id) return t;
  return std::nullopt;
}

}  // namespace kova
