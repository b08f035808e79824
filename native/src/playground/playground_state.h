#pragma once
// The playground's state as the start-up fills it: the member's
// built tools from playground.json, the draft, and whether saving is allowed.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/json/value.hpp>

#include "platform/error.h"

namespace kova {

// A member-built tool as stored.
struct UserTool {
  std::string id;
  std::string title_en;
  std::string title_ar;
  std::string icon;
  boost::json::value spec;
  std::optional<std::string> base;
  int64_t created_ms = 0;
  int64_t updated_ms = 0;
};

// A stored tool from its JSON object: `id` and `spec` required, the rest
// optional. Errors (kind parse) name the field.
Result<UserTool> user_tool_from_stored(const boost::json::value& v);

struct PlaygroundState {
  std::vector<UserTool> tools;
  std::optional<UserTool> draft;
  // Set when playground.json exists but cannot be read: the file is then
  // never written over in this run.
  bool saving_off = false;
};

// The playground's record behind its lock: one per terminal, built at boot
// and held by the services; the screens read the tools' titles from it.
class PlaygroundStore {
 public:
  template <class F>
  decltype(auto) with(F&& f) {
    std::lock_guard lock(mu_);
    return f(state_);
  }

 private:
  std::mutex mu_;
  PlaygroundState state_;
};

std::shared_ptr<PlaygroundStore> make_playground_store();

// The contents of playground.json ({"v", "tools", "draft"}).
struct PlaygroundFile {
  std::vector<UserTool> tools;
  std::optional<UserTool> draft;
};
Result<PlaygroundFile> parse_playground_file(std::string_view text);

}  // namespace kova
