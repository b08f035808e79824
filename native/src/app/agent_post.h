#pragma once
// What agent-side code posts to the application, and the channel it uses.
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

// Sends a post to the application from any thread; dropped when no receiver
// is installed.
void agent_event_send(AgentPost post);

}  // namespace kova
