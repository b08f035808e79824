#pragma once
// The bridge mode's log, logs/agent-link.log.

#include <cstdint>
#include <string_view>

namespace kova {

// Above this size agent-link.log is moved over agent-link.old.log.
inline constexpr uint64_t kAgentLinkLogLimit = 65'536;

// Appends one line in the layout of startup.log ("{utc time} pid {pid} v0.12.6
// {text}"), the text passed through `redact_secrets` and kept on one line.
// Every bridge process appends to the same file; failures are ignored.
void agent_link_log(std::string_view text);

}  // namespace kova
