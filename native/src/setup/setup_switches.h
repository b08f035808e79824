#pragma once
// The assistant set-up and diagnose switches of the command line.
#include <optional>
#include <string>
#include <vector>

namespace kova {

// Performs the set-up or diagnose switch in `args` (program path first) and
// gives the exit status; nothing when the list holds none (or fewer than two
// arguments), and the normal start goes on.
std::optional<int> run_setup_switches(const std::vector<std::string>& args);

// The body of the thread "agent-repair": repoints assistant apps that point at
// an older copy of this program.
void agent_repair_check();

}  // namespace kova
