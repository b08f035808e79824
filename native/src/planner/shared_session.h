#pragma once
// What the read planner publishes for worker threads and agent code: the
// member identity, the access token while a member is signed in and has
// accepted the legal notice, and the panes on screen.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kova {

struct OpenPaneInfo {
  std::string tool_id;
  std::string title;                                        // the tool's English title
  std::string symbol;                                       // empty when the tool takes no symbol
  std::vector<std::pair<std::string, std::string>> params;  // key order
  uint64_t window = 0;  // 1 for the lowest-id window, 2 for the next, ...
};

struct SharedSession {
  std::string identity;
  std::optional<std::string> access_token;
  std::vector<OpenPaneInfo> open_panes;
};

// A copy of the published access token (none while signed out or before the
// notice is accepted).
std::optional<std::string> current_access_token();
std::vector<OpenPaneInfo> open_panes_snapshot();
std::string published_identity();

// Publishes a new state; raises data_revision when the identity or the
// presence of the token changes. Returns true when the identity changed or
// nothing is open (the caller then clears per-member agent caches).
struct SessionPublish {
  bool identity_changed = false;
  bool revision_raised = false;
};
SessionPublish publish_shared_session(const std::string& identity,
                                      std::optional<std::string> access_token,
                                      std::vector<OpenPaneInfo> open_panes);

// Raised whenever the published identity or the token's presence changes.
uint64_t data_revision();

}  // namespace kova
