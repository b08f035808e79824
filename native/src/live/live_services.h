#pragma once
// The commands the application sends the live side (the token, a new
// connection, replay steering). The live side itself (`LiveRuntime`) is held
// by the services; handlers reach it through their part of them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kova {

// One change of the gateway subscriptions: open `id` on channel `ch` with the
// parameters (compact JSON object text, empty: none), or close `id`.
struct SubChange {
  enum class Kind : uint8_t { subscribe, unsubscribe };
  Kind kind = Kind::subscribe;
  std::string id;
  std::string ch;
  std::string params;
  friend bool operator==(const SubChange&, const SubChange&) = default;
};

struct LiveCommand {
  enum class Kind : uint8_t {
    replay_speed = 1,
    replay_pause = 2,
    replay_seek = 3,
    replay_stop = 4,
    access_token = 5,
    subscriptions = 6,
    start_over = 8,
  };
  Kind kind = Kind::access_token;
  std::optional<std::string> token;  // access_token: the token, or none
  std::vector<SubChange> changes;    // subscriptions: closings first, then openings
};

}  // namespace kova
