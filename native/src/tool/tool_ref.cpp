#include "native/src/tool/tool_ref.h"

#include <array>

namespace kova {

namespace tool_ref_detail {

// The tools the start-up and the desk rely on by id.
constexpr std::array<ToolInfo, 12> kKnownTools{{
    {"gamma-levels", "Gamma", "Gamma Levels", true},
    {"net-drift", "Gamma", "Net Drift", true},
    {"market-climate", "Market", "Market Climate", false},
    {"news-feed", "News", "News Feed", false},
    {"economic-calendar", "News", "Economic Calendar", false},
    {"options-flow", "Flow", "Options Flow", true},
    {"alerts", "Alerts", "Alerts", false},
    {"agents", "Agents", "Agents", false},
    {"my-tool", "Playground", "My tool", false},
    {"playground", "Playground", "Playground", false},
    {"agent-chart", "Agents", "Agent chart", false},
    {"quant-lab", "Lab", "Quant Lab", false},
}};

}  // namespace tool_ref_detail

std::optional<ToolRef> tool_by_id(std::string_view id) {
  for (const ToolInfo& t : tool_ref_detail::kKnownTools) {
    if (id == t.id) return ToolRef{&t};
  }
  return std::nullopt;
}

}  // namespace kova
