#include "native/src/main/entry.h"

#include <atomic>

#include <cstdio>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/diag/redact.h"
#include "core/diag/startup_log.h"
#include "native/src/agents/agents_state.h"
#include "native/src/client/service_settings.h"
#include "native/src/labrun/lab_services.h"
#include "native/src/app/app_clock.h"
#include "native/src/main/app_loop.h"
#include "native/src/main/async_runtime.h"
#include "native/src/start/backend_choice.h"
#include "native/src/main/boot.h"
#include "native/src/start/diag_bridge.h"
#include "native/src/main/instance_flow.h"
#include "native/src/main/lab_switches.h"
#include "native/src/start/start_settle.h"
#include "native/src/start/start_ui.h"
#include "native/src/main/window_host.h"
#include "native/src/setup/setup_switches.h"
#include "platform/folders.h"
#include "platform/instance_guard.h"
#include "platform/process.h"

namespace kova {

namespace entry_detail {

int run_windows(const std::vector<std::string>& args) {
  // 12. The window layer.
  auto host = make_system_window_host();
  if (auto started = host->start(); !started) {
    return start_failure_fallback(started.error().text, args, system_start_ui());
  }
  // 13. The run time.
  auto runtime = AsyncRuntime::create();
  if (!runtime) return start_failure_fallback("the futures executor could not be created", args, system_start_ui());
  // The services' addresses come from settings; a bad one leaves the defaults.
  if (auto services = client::apply_service_settings(client::environment_settings()); !services)
    startup_log_line("service settings ignored: " + redact_secrets(services.error().text));
  // 14. The boot, inside the run time's lifetime.
  BootResult boot = app_boot();
  AppLoop loop(std::move(boot.app), *host, runtime->get(), std::move(boot.services));
  WindowHost& windows = *host;
  // Until the loop runs, a later copy hears that this one is starting.
  std::atomic<bool> loop_runs{false};
  (void)start_instance_answerer([&loop, &windows, &loop_runs](FrontRequest request) {
    // The request is answered on the loop's thread, which owns the windows.
    auto count = loop.call_on_loop(
        [&loop, &windows, request]() -> int {
          if (request == FrontRequest::bring_to_front) return windows.bring_to_front();
          return static_cast<int>(loop.app().windows.size());
        },
        std::chrono::milliseconds(1500));
    return count.value_or(loop_runs ? 0 : kStillStarting);
  });
  // 15. The event loop.
  loop_runs = true;
  auto ran = loop.run(std::move(boot.first_task));
  // The background workers stop before the run time goes.
  boot.greeks_tick.reset();
  // The answerer reaches into the loop: it stops before the loop goes.
  release_single_instance();
  (*runtime)->shutdown();
  if (!ran) return start_failure_fallback(ran.error().text, args, system_start_ui());
  // 16.
  note_start_succeeded();
  return 0;
}

}  // namespace entry_detail

int run_terminal(int argc, char** argv) {
  // 1. The argument list (bytes as given; no conversion can fail).
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  if (args.empty()) args.emplace_back("kova-terminal");

  // 2. The agent bridge.
  if (args.size() >= 2 && args[1] == "--agent-link") {
    startup::install_crash_report(startup::CrashForm::console);
    run_agent_link_bridge();
    return 0;
  }
  // 3. The lab switches.
  if (args.size() >= 2 && looks_like_lab_switch(args[1])) {
    const LabOutput io{[](std::string_view s) {
                         std::fwrite(s.data(), 1, s.size(), stdout);
                         std::fflush(stdout);
                       },
                       [](std::string_view s) { std::fwrite(s.data(), 1, s.size(), stderr); }};
    if (auto status = run_lab_switch(args, lab_services(), io)) return *status;
  }
  // 4. The set-up and diagnose switches.
  if (auto status = run_setup_switches(args)) return *status;

  // 5-6. Crash report, start line.
  startup::install_crash_report(startup::CrashForm::window);
  startup::log_line(fmt::format("start: {} \u00b7 {}", own_exe_path(), windows_version_text()));
  startup::diag("start", "arguments: " + fmt::format("{}", fmt::join(args.begin() + 1, args.end(), " ")));

  // 7. Single instance.
  if (auto status = run_single_instance_guard(system_instance_deps(), system_start_ui())) return *status;

  // 8-10.
  if (auto marked = write_main_pid(static_cast<uint32_t>(::getpid())); !marked)
    startup::log_line("main.pid not written: " + marked.error().text);
  choose_drawing_backend(args);
  take_start_instant(app_clock().monotonic_ms());

  // 11. The assistant-app repair check, on its own thread.
  (void)startup::start_named_thread("agent-repair", agent_repair_check);

  return entry_detail::run_windows(args);
}

}  // namespace kova
