#include "core/diag/agent_link_log.h"

#include <unistd.h>

#include "core/diag/log_file.h"
#include "core/diag/program_folders.h"
#include "core/diag/redact.h"
#include "core/diag/startup_log.h"
#include "core/diag/utc_text.h"

namespace kova {

void agent_link_log(std::string_view text) {
  const auto folder = logs_folder();
  if (folder.empty()) return;
  append_log_line(folder / "agent-link.log", kAgentLinkLogLimit,
                  startup_log_text(utc_now_ms(), ::getpid(), redact_secrets(text)));
}

}  // namespace kova
