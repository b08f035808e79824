#pragma once
// What the start-up and the handler ask of the live stream before it is
// running: the command channel to its thread, and the day vault's folder.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kova {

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
};

// Queues one command for the live thread; dropped when no live thread listens.
void live_command_send(LiveCommand command);

// The latest access token handed to the live stream (none: none handed).
std::optional<std::string> live_access_token();

// The folder of the tape's day vault (set by the boot).
void set_day_vault_folder(std::filesystem::path dir);
std::optional<std::filesystem::path> day_vault_folder();

}  // namespace kova
