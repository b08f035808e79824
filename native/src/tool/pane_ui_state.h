#pragma once
// A pane's own UI state, held by the pane record and read by its tool's
// view: the writes the pane has sent, keyed by the view's own key, and one
// state record of the tool's own type (`PaneMsg::SetUiState`).
#include <map>
#include <string>
#include <variant>

#include "native/src/tool/pane_model.h"
#include "platform/error.h"

namespace kova {

// One write of a pane: pending, done with a model, or failed.
struct WritePending {};
using WriteState = std::variant<WritePending, PaneModel, Error>;

struct PaneUiState {
  std::map<std::string, WriteState> writes;
  PaneModel tool_state;  // empty until the tool sets one

  // The state of the write under `key`, or null when none was sent.
  const WriteState* write(const std::string& key) const {
    auto it = writes.find(key);
    return it == writes.end() ? nullptr : &it->second;
  }
};

}  // namespace kova
