#include "native/src/start/diag_bridge.h"

#include "core/diag/crash_report.h"
#include "core/diag/diag_log.h"
#include "core/diag/named_thread.h"
#include "core/diag/program_folders.h"
#include "core/diag/redact.h"
#include "core/diag/startup_log.h"
#include "native/src/start/lang_setting.h"
#include "native/src/look/look.h"
#include "native/src/start/panic_box.h"
#include "native/src/start/start_records.h"
#include "native/src/client/saved_session.h"

namespace kova::startup {

void log_line(std::string_view text) { startup_log_line(text); }

std::string redact(std::string_view text) { return redact_secrets(text); }

void diag(std::string_view topic, std::string_view text) { diag_line(topic, text); }

void write_start_record(bool ok, bool software) { kova::write_start_record(ok, software); }

std::filesystem::path start_json_path() { return kova::start_json_path(); }

std::filesystem::path render_json_path() { return kova::render_json_path(); }

std::filesystem::path startup_log_path() {
  auto logs = logs_folder();
  return logs.empty() ? logs : logs / "startup.log";
}

Result<void> save_record_file(const std::filesystem::path& target, std::string_view bytes) {
  if (target.empty()) return fail("no local program folder", ErrorKind::io);
  return save_via_temp_file(target, bytes);
}

bool arabic_from_layout() { return read_lang_setting(); }

void install_crash_report(CrashForm form) {
  if (form == CrashForm::window) {
    install_window_panic_hook();
  } else {
    install_panic_hook(PanicForm::console);
  }
}

Result<void> start_named_thread(std::string name, std::function<void()> body) {
  return spawn_detached_named_thread(std::move(name), std::move(body));
}

void boot_appearance(LookStore& look, const std::filesystem::path& settings_dir) {
  if (settings_dir.empty()) return;
  // The device look is kept by the appearance store; the theme is installed
  // from it by the shell when it draws.
  (void)look_boot(look, settings_dir / "look.json");
}

void apply_member_appearance(LookStore& look, std::optional<std::string> member_key) {
  (void)look_set_member_key(look, std::move(member_key));
}

}  // namespace kova::startup
