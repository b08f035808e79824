#pragma once
// The start-up's one seam to the diagnostics services it leans on: the
// start-up log, redaction, the start record, the member's language before the
// application state exists, the crash report and named threads. Every caller
// in the start-up goes through these few functions, so the services behind
// them can change without touching the start sequence.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace kova::startup {

// Appends one line to startup.log (time stamp, pid and version added; never
// fails towards the caller; does not redact).
void log_line(std::string_view text);

// The text with secret-looking words replaced by "[hidden]".
std::string redact(std::string_view text);

// One diagnostic line (standard error and diag.log) while diagnostics are on.
void diag(std::string_view topic, std::string_view text);

// start.json with "at_ms" now, this pid and the version. Failures ignored.
void write_start_record(bool ok, bool software);

// start.json, render.json and startup.log of the local program folder (empty
// paths when the folder cannot be had).
std::filesystem::path start_json_path();
std::filesystem::path render_json_path();
std::filesystem::path startup_log_path();

// Writes a small record file through "<name>.kova-tmp" and a move over it.
Result<void> save_record_file(const std::filesystem::path& target, std::string_view bytes);

// The "lang" of layout.json is "ar"; false on any failure.
bool arabic_from_layout();

enum class CrashForm { window, console };
// Installs the crash report (window form also shows a box).
void install_crash_report(CrashForm form);

// Starts a detached named thread whose failures are reported and end only
// that thread. The full name is kept for logs; the kernel sees 15 bytes.
Result<void> start_named_thread(std::string name, std::function<void()> body);

}  // namespace kova::startup

namespace kova {
class LookStore;
}

namespace kova::startup {

// Reads look.json of the settings folder into `look` and installs the device
// appearance (the default look when none). Nothing without a folder.
void boot_appearance(LookStore& look, const std::filesystem::path& settings_dir);
// Installs the member's own appearance (`member_key`: none when signed out)
// when look.json holds one.
void apply_member_appearance(LookStore& look, std::optional<std::string> member_key);

}  // namespace kova::startup
