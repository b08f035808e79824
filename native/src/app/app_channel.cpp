#include "native/src/app/app_channel.h"

namespace kova {

std::shared_ptr<AgentPostChannel> agent_post_channel_ptr() {
  static const auto ch = std::make_shared<AgentPostChannel>();
  return ch;
}

AgentPostChannel& agent_post_channel() { return *agent_post_channel_ptr(); }

}  // namespace kova
