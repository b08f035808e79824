#pragma once
// Agent reads of panes as the terminal wires them: the hooks that file pane
// answers and platform bodies for agents, the pruning by the planner, and
// the environment agent reads run in (member token and revision, the device
// answerers, the tape's newest print).
#include "native/src/update/services.h"

namespace kova {

void install_agent_reads(Services& services);

}  // namespace kova
