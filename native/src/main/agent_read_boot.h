#pragma once
// Agent reads of panes as the terminal wires them: the hooks that file pane
// answers and platform bodies for agents, the pruning by the planner, and
// the environment agent reads run in (member token and revision, the device
// answerers, the tape's newest print); and the "greeks-tick" worker's thread.
#include <atomic>
#include <memory>
#include <thread>

#include "core/agentread/greeks_tick.h"
#include "native/src/update/services.h"

namespace kova {

// Fills `services.agent_reads` and the hooks that file answers for agents.
void install_agent_reads(Services& services);

// The worker's hooks in the terminal: those over the boards' context, a
// changed cycle posting a planner run to the application (so panes read the
// answers put again), the diagnostic switches and lines.
agentread::GreeksTickHooks terminal_greeks_tick_hooks(AppPost post, std::shared_ptr<GreeksBoardContext> boards);

// The "greeks-tick" thread: runs the worker until dropped; dropping it stops
// the worker and waits for its thread.
class GreeksTickThread {
 public:
  // None (with a start-up log line) when no thread could be started.
  static std::shared_ptr<GreeksTickThread> start(agentread::GreeksTickHooks hooks);
  GreeksTickThread(const GreeksTickThread&) = delete;
  GreeksTickThread& operator=(const GreeksTickThread&) = delete;
  ~GreeksTickThread();

 private:
  GreeksTickThread() = default;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace kova
