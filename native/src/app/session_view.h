#pragma once
// The session as worker threads and agent code see it: the member identity,
// the access token while a member is signed in and has accepted the legal
// notice, and the panes on screen. One is built with the services at boot;
// the read planner publishes into it and jobs copy the shared pointer.

#include <atomic>
#include <cstdint>
#include <mutex>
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

// What a publication changed: the identity (or nothing is open: the caller
// then clears per-member agent caches), and whether the revision was raised.
struct SessionPublish {
  bool identity_changed = false;
  bool revision_raised = false;
};

class SessionView {
 public:
  // A copy of the published access token (none while signed out or before
  // the notice is accepted).
  std::optional<std::string> access_token() const;
  std::vector<OpenPaneInfo> open_panes() const;
  std::string identity() const;

  // Publishes a new state; raises the revision when the identity or the
  // presence of the token changes. Without a token the panes are dropped.
  SessionPublish publish(const std::string& identity, std::optional<std::string> access_token,
                         std::vector<OpenPaneInfo> open_panes);

  // Raised whenever the published identity or the token's presence changes.
  uint64_t revision() const { return revision_.load(); }

 private:
  mutable std::mutex mu_;
  std::string identity_;
  std::optional<std::string> access_token_;
  std::vector<OpenPaneInfo> open_panes_;
  std::atomic<uint64_t> revision_{0};
};

}  // namespace kova
