#include "native/src/planner/shared_session.h"

#include <atomic>
#include <mutex>

namespace kova {
namespace shared_session_detail {
std::mutex& mutex() {
  static std::mutex m;
  return m;
}
SharedSession& state() {
  static SharedSession s;
  return s;
}
std::atomic<uint64_t>& revision() {
  static std::atomic<uint64_t> r{0};
  return r;
}
}  // namespace shared_session_detail

std::optional<std::string> current_access_token() {
  std::lock_guard lock(shared_session_detail::mutex());
  return shared_session_detail::state().access_token;
}

std::vector<OpenPaneInfo> open_panes_snapshot() {
  std::lock_guard lock(shared_session_detail::mutex());
  return shared_session_detail::state().open_panes;
}

std::string published_identity() {
  std::lock_guard lock(shared_session_detail::mutex());
  return shared_session_detail::state().identity;
}

SessionPublish publish_shared_session(const std::string& identity,
                                      std::optional<std::string> access_token,
                                      std::vector<OpenPaneInfo> open_panes) {
  SessionPublish out;
  std::lock_guard lock(shared_session_detail::mutex());
  SharedSession& s = shared_session_detail::state();
  const bool open = access_token.has_value();
  if (identity != s.identity || open != s.access_token.has_value()) {
    shared_session_detail::revision().fetch_add(1);
    out.revision_raised = true;
  }
  out.identity_changed = !open || identity != s.identity;
  s.identity = identity;
  if (open) {
    s.access_token = std::move(access_token);
    s.open_panes = std::move(open_panes);
  } else {
    s.access_token.reset();
    s.open_panes.clear();
  }
  return out;
}

uint64_t data_revision() { return shared_session_detail::revision().load(); }

}  // namespace kova
