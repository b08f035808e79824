#include "core/diag/diag_log.h"

#include <unistd.h>

#include <algorithm>
#include <mutex>

#include <fmt/format.h>

#include "core/diag/log_file.h"
#include "core/diag/program_folders.h"
#include "core/diag/redact.h"
#include "core/diag/switches.h"
#include "core/diag/utc_text.h"

namespace kova::diag_log_detail {

struct DiagLogState {
  std::mutex lock;
  HeldLogFile file;
};

DiagLogState& diag_log_state() {
  static DiagLogState* state = new DiagLogState();  // outlives static destruction
  return *state;
}

}  // namespace kova::diag_log_detail

namespace kova {

std::string diag_line_text(int64_t utc_ms, std::string_view topic, std::string_view text) {
  std::string clean(text);
  std::replace(clean.begin(), clean.end(), '\r', ' ');
  std::replace(clean.begin(), clean.end(), '\n', ' ');
  return fmt::format("{} diag: {}: {}", format_utc_ms_millis(utc_ms), topic, clean);
}

void diag_line(std::string_view topic, std::string_view text) {
  if (!diagnostics_on()) return;
  diag_line_write(topic, text);
}

void diag_line_write(std::string_view topic, std::string_view text) {
  // Writers log peer answers and error texts; none of them may carry a token
  // into the file, so every text is redacted here once for all of them.
  std::string line = diag_line_text(utc_now_ms(), topic, redact_secrets(text));
  line += '\n';
  // Standard error first, outside the lock: a slow terminal never holds up
  // other writers' file lines.
  (void)!::write(STDERR_FILENO, line.data(), line.size());
  const auto folder = logs_folder();
  auto& state = diag_log_detail::diag_log_state();
  std::lock_guard guard(state.lock);
  state.file.append(folder.empty() ? folder : folder / "diag.log", kDiagLogLimit, line);
}

}  // namespace kova
