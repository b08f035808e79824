#pragma once
// The application boot: reads every settings file in a fixed order, repairs or
// replaces what it cannot use, fills the shared stores and builds the one
// application state with its first task.
#include <filesystem>
#include <memory>
#include <optional>

#include "native/src/app/app.h"
#include "native/src/app/task.h"
#include "native/src/update/services.h"

namespace kova {

class GreeksTickThread;

struct BootOptions {
  // The settings folder; none: the user's roaming settings folder. An empty
  // path means no settings folder: the terminal runs without saving.
  std::optional<std::filesystem::path> settings_dir;
  // Start the "lab alerts" thread and the live side (tape threads, the live
  // connection when a gateway is set); benchmarks and tests leave it off.
  bool start_threads = true;
  // The day vault's root; none: the data folder's (no vault without one).
  std::optional<std::filesystem::path> vault_dir;
};

struct BootResult {
  App app;
  Services services;  // the read roads and the parts other subsystems fill
  Task first_task;  // opens the desk's windows, then one HousekeepingTick at once
  // The "greeks-tick" worker (with the live side); dropping it stops and
  // joins the thread.
  std::shared_ptr<GreeksTickThread> greeks_tick;
};

// The default desk's one window: 1360 x 860, five panes.
WinSpec default_desk_window();

// Runs the boot. Never fails: an absent or damaged file gives its defaults.
BootResult app_boot(const BootOptions& options = {});

// Keeps the `keep` files of `prefix`*".log" in `dir` that sort last by name,
// deleting the others.
void prune_daily_logs(const std::filesystem::path& dir, std::string_view prefix, std::size_t keep = 7);

}  // namespace kova
