#include "native/src/start/start_settle.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

#include <fmt/format.h>

#include "core/base/version.h"
#include "native/src/start/backend_choice.h"
#include "native/src/start/diag_bridge.h"
#include "native/src/start/start_ui.h"
#include "platform/instance_guard.h"
#include "platform/process.h"

extern char** environ;

namespace kova {

namespace start_settle_detail {

std::mutex g_instant_mu;
std::optional<int64_t> g_instant;
std::atomic<bool> g_succeeded{false};

}  // namespace start_settle_detail

std::string program_title() { return fmt::format("Kova Terminal {}", kVersion); }

void take_start_instant(int64_t monotonic_ms) {
  std::lock_guard lock(start_settle_detail::g_instant_mu);
  start_settle_detail::g_instant = monotonic_ms;
}

std::optional<int64_t> start_instant() {
  std::lock_guard lock(start_settle_detail::g_instant_mu);
  return start_settle_detail::g_instant;
}

void note_start_succeeded() {
  if (start_settle_detail::g_succeeded.exchange(true)) return;
  const bool software = software_drawing_in_force();
  startup::write_start_record(true, software);
  startup::log_line(fmt::format("running fine ({} drawing)", software ? "software" : "graphics card"));
}

void check_start_settled(int64_t now_monotonic_ms) {
  const auto at = start_instant();
  if (at && now_monotonic_ms - *at > 10'000) note_start_succeeded();
}

std::vector<std::string> software_restart_args(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] != "--gpu") out.push_back(args[i]);
  }
  out.push_back("--software");
  return out;
}

Result<void> start_detached(const std::string& program, const std::vector<std::string>& args) {
  if (program.empty() || program.front() != '/') {
    return fail("the program's own path is not known", ErrorKind::not_found);
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) return fail(fmt::format("cannot start {}: {}", program, std::strerror(rc)), ErrorKind::io);
  return {};
}

int start_failure_fallback(const std::string& error, const std::vector<std::string>& args, StartUi& ui) {
  const std::string redacted = startup::redact(error);
  startup::log_line("the windows could not start: " + redacted);
  if (!software_drawing_in_force()) {
    const int64_t now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
    const auto render_path = startup::render_json_path();
    if (!render_path.empty()) (void)startup::save_record_file(render_path, render_choice_json(now_ms, redacted));
    startup::write_start_record(true, true);
    release_single_instance();
    const auto restart_args = software_restart_args(args);
    startup::diag("start", "starting again: " + fmt::format("{}", fmt::join(restart_args, " ")));
    if (start_detached(own_exe_path(), restart_args)) {
      startup::log_line("started again with software drawing");
      return 0;
    }
  }
  const bool arabic = startup::arabic_from_layout();
  const std::string caption = program_title() + " \u2014 Cannot open its window";
  const std::string log_path = startup::startup_log_path().string();
  const std::string text =
      arabic ? fmt::format("تعذّر على Kova Terminal فتح نافذته على هذا الجهاز:\n{}\n\nحُفظ تقرير في {}. شغّل البرنامج مع "
                           "--diagnose وأرسل التقرير إلى الدعم.",
                           redacted, log_path)
             : fmt::format("Kova Terminal could not open its window on this PC:\n{}\n\nA report was saved to {}. Start "
                           "the program with --diagnose and send the report to support.",
                           redacted, log_path);
  ui.show_error(caption, text, arabic);
  return 1;
}

}  // namespace kova
