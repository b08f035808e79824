#pragma once
// What agent-side code posts to the application, and the sender it posts with.
#include <functional>
#include <string>

namespace kova {

// What agent-side code posts to the application.
struct AgentPost {
  enum class Kind { refresh, toast, agent_chart_changed, playground_changed, persona_message, lab_changed };
  Kind kind = Kind::refresh;
  std::string title;  // toast
  std::string body;   // toast; persona id for persona_message
  bool show = false;  // lab_changed: show the lab
};

// Sends a post to the application from any thread (`AppChannels::post_agent`:
// dropped while no receiver is open). Agent-side jobs and threads copy it.
using AgentPostSend = std::function<void(AgentPost)>;

}  // namespace kova
