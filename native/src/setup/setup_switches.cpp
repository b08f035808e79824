#include "native/src/setup/setup_switches.h"

namespace kova {

std::optional<int> run_setup_switches(const std::vector<std::string>& args) {
  if (args.size() < 2) return std::nullopt;
  // The assistant set-up lands with its own subsystem; until then no switch is
  // handled here and the start goes on.
  return std::nullopt;
}

void agent_repair_check() {}

}  // namespace kova
