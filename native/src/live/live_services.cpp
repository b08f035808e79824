#include "native/src/live/live_services.h"

#include <mutex>

namespace kova {

namespace live_services_detail {
std::mutex g_mu;
std::optional<std::string> g_token;
std::optional<std::filesystem::path> g_vault;
}  // namespace live_services_detail

void live_command_send(LiveCommand command) {
  // No live thread listens yet: the token is remembered so that the stream
  // starts with the latest one; every other command is dropped.
  if (command.kind == LiveCommand::Kind::access_token) {
    std::lock_guard lock(live_services_detail::g_mu);
    live_services_detail::g_token = std::move(command.token);
  }
}

std::optional<std::string> live_access_token() {
  std::lock_guard lock(live_services_detail::g_mu);
  return live_services_detail::g_token;
}

void set_day_vault_folder(std::filesystem::path dir) {
  std::lock_guard lock(live_services_detail::g_mu);
  live_services_detail::g_vault = std::move(dir);
}

std::optional<std::filesystem::path> day_vault_folder() {
  std::lock_guard lock(live_services_detail::g_mu);
  return live_services_detail::g_vault;
}

}  // namespace kova
