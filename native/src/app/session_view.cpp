#include "native/src/app/session_view.h"

namespace kova {

std::optional<std::string> SessionView::access_token() const {
  std::lock_guard lock(mu_);
  return access_token_;
}

std::vector<OpenPaneInfo> SessionView::open_panes() const {
  std::lock_guard lock(mu_);
  return open_panes_;
}

std::string SessionView::identity() const {
  std::lock_guard lock(mu_);
  return identity_;
}

SessionPublish SessionView::publish(const std::string& identity,
                                    std::optional<std::string> access_token,
                                    std::vector<OpenPaneInfo> open_panes) {
  SessionPublish out;
  std::lock_guard lock(mu_);
  const bool open = access_token.has_value();
  if (identity != identity_ || open != access_token_.has_value()) {
    revision_.fetch_add(1);
    out.revision_raised = true;
  }
  out.identity_changed = !open || identity != identity_;
  identity_ = identity;
  if (open) {
    access_token_ = std::move(access_token);
    open_panes_ = std::move(open_panes);
  } else {
    access_token_.reset();
    open_panes_.clear();
  }
  return out;
}

}  // namespace kova
