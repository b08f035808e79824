#include "native/src/tools/not_available/entry_rules.h"

namespace kova::tools::not_available {

uint64_t entry_replan_ms(std::string_view id) {
  return id == "my-tool" || id == "agent-chart" || id == "playground" ? 1000 : 0;
}

bool entry_follows_chain(std::string_view id) {
  return id == "flow-matrix" || id == "flow-heatmap" || id == "option-surface" ||
         id == "detailed-options" || id == "volume-oi-spotgamma" || id == "vertical-spotgamma-oi";
}

ParamPairs entry_chain_params(std::string_view tool, const ChainChoice& c) {
  const std::string e(c.expiry);
  const std::string s(c.strikes);
  if (tool == "flow-matrix") return {{"dte", e == "nearest" ? "weekly" : e}, {"strikes", s}};
  const std::string range_wide = e == "all" ? "3-months" : e == "monthly" ? "monthly" : "weekly";
  if (tool == "flow-heatmap")
    return {{"range", range_wide},
            {"depth", s == "10"    ? "10"
                      : s == "40"  ? "50"
                      : s == "all" ? "100"
                                   : "20"}};
  if (tool == "option-surface")
    return {{"range", range_wide}, {"strikes", s == "40" ? "40" : s == "all" ? "150" : "20"}};
  if (tool == "detailed-options" || tool == "volume-oi-spotgamma" ||
      tool == "vertical-spotgamma-oi") {
    const std::string range = (e == "all" || e == "monthly") ? "monthly"
                              : e == "0dte"                  ? "0dte"
                                                             : "weekly";
    return {{"range", range}, {"strikes", s == "40" ? "40" : s == "all" ? "60" : "20"}};
  }
  return {};
}

bool entry_follows_alerts(std::string_view id) { return id == "alerts" || id == "agents"; }

bool entry_shows_alerts(std::string_view id) { return id == "alerts"; }

}  // namespace kova::tools::not_available
