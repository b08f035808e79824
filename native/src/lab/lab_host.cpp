#include "native/src/lab/lab_host.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace kova {

namespace lab_host_detail {
std::mutex g_mu;
std::optional<std::filesystem::path> g_folder;
}  // namespace lab_host_detail

void set_lab_settings_folder(std::filesystem::path dir) {
  std::lock_guard lock(lab_host_detail::g_mu);
  lab_host_detail::g_folder = std::move(dir);
}

std::optional<std::filesystem::path> lab_settings_folder() {
  std::lock_guard lock(lab_host_detail::g_mu);
  return lab_host_detail::g_folder;
}

void evaluate_lab_alerts() {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::seconds(20));
    // No approved lab proposals can exist before the lab is built in.
  }
}

}  // namespace kova
