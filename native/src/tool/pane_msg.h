#pragma once
// What a tool view sends about its own pane; the pane body wraps it with the
// window and the pane before it reaches the application's handler.
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/json/pane_links.h"
#include "native/src/tool/pane_model.h"

namespace kova {

struct PaneMsg {
  struct SetParam {
    std::string key, value;
  };
  struct SetParams {
    std::vector<std::pair<std::string, std::string>> pairs;
  };
  struct Write {
    std::string key, path, body;
  };
  struct ClearUi {
    std::string key;
  };
  struct Batch {
    std::vector<PaneMsg> items;
  };
  struct Open {
    OpenPaneRequest request;
  };
  struct Command {
    std::string verb, argument;
  };
  // Replaces the pane's own UI state (read back through `ViewCtx::ui_state`).
  struct SetUiState {
    PaneModel state;
  };
  std::variant<SetParam, SetParams, Write, ClearUi, Batch, Open, Command, SetUiState> kind;
};

}  // namespace kova
