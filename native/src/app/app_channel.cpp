#include "native/src/app/app_channel.h"

namespace kova {

std::shared_ptr<AppEventChannel> app_event_channel_ptr() {
  static const auto ch = std::make_shared<AppEventChannel>(live::kAppEventCapacity);
  return ch;
}

AppEventChannel& app_event_channel() { return *app_event_channel_ptr(); }

std::shared_ptr<AgentPostChannel> agent_post_channel_ptr() {
  static const auto ch = std::make_shared<AgentPostChannel>();
  return ch;
}

AgentPostChannel& agent_post_channel() { return *agent_post_channel_ptr(); }

void post_to_app(LiveEvent event) { app_event_channel().send(std::move(event)); }

}  // namespace kova
