#include "core/diag/startup_log.h"

#include <unistd.h>

#include <algorithm>

#include <fmt/format.h>

#include "core/base/version.h"
#include "core/diag/log_file.h"
#include "core/diag/program_folders.h"
#include "core/diag/utc_text.h"

namespace kova {

std::string startup_log_text(int64_t utc_ms, int64_t pid, std::string_view message) {
  std::string text(message);
  std::replace(text.begin(), text.end(), '\r', ' ');
  std::replace(text.begin(), text.end(), '\n', ' ');
  return fmt::format("{} pid {} v{} {}\n", format_utc_ms(utc_ms), pid, kVersion, text);
}

void startup_log_line(std::string_view message) {
  const auto folder = logs_folder();
  if (folder.empty()) return;
  append_log_line(folder / "startup.log", kStartupLogLimit,
                  startup_log_text(utc_now_ms(), ::getpid(), message));
}

}  // namespace kova
