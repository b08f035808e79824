#include "native/src/start/agent_wizard_file.h"

#include <system_error>

#include <fmt/format.h>
#include <boost/json.hpp>

#include "core/diag/program_folders.h"
#include "core/diag/utc_text.h"
#include "core/files/atomic_file.h"
#include "core/json/json.h"
#include "native/src/start/start_records.h"

namespace kova {

std::string agent_wizard_mark_json(int64_t at_ms) {
  return fmt::format(R"({{"app":"claude-desktop","at_ms":{},"pending":"verify"}})",
                     at_ms < 0 ? 0 : at_ms);
}

void write_agent_wizard_mark() {
  const auto folder = settings_folder_path();  // made when missing
  if (folder.empty()) return;
  (void)save_via_temp_file(folder / "agent-wizard.json", agent_wizard_mark_json(utc_now_ms()));
}

std::optional<AgentWizardResume> take_agent_wizard_mark(const std::filesystem::path& path) {
  auto bytes = read_file_bytes(path, 1 << 20);
  if (!bytes) return std::nullopt;
  auto doc = json::parse_strict(*bytes);
  if (!doc) return std::nullopt;
  std::error_code ec;
  std::filesystem::remove(path, ec);  // read only once, whatever it asks for
  if (!doc->is_object()) return std::nullopt;
  const auto& o = doc->as_object();
  const auto* pending = o.if_contains("pending");
  if (pending == nullptr || !pending->is_string() || pending->as_string() != "verify") {
    return std::nullopt;
  }
  AgentWizardResume resume;
  if (const auto* app = o.if_contains("app"); app != nullptr && app->is_string()) {
    resume.app = std::string(app->as_string());
  }
  if (const auto* at = o.if_contains("at_ms"); at != nullptr && at->is_int64()) {
    resume.at_ms = at->as_int64();
  }
  return resume;
}

bool resume_agent_wizard(const std::function<void(const AgentWizardResume&)>& reopen) {
  const auto folder = settings_folder_path();
  if (folder.empty()) return false;
  auto resume = take_agent_wizard_mark(folder / "agent-wizard.json");
  if (!resume) return false;
  if (reopen) reopen(*resume);
  return true;
}

}  // namespace kova
