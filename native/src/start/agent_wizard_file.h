#pragma once
// agent-wizard.json: the one-shot mark an assistant set-up switch leaves in the
// settings folder so that the connect wizard goes on at its check step after
// the program restarts.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kova {

// What the wizard goes on with.
struct AgentWizardResume {
  std::string app = "claude-desktop";  // "claude-code" selects the command-line assistant
  int64_t at_ms = 0;                   // when the check started, ms since 1970 UTC
  bool command_line_assistant() const { return app == "claude-code"; }
};

// The mark's text: {"app":"claude-desktop","at_ms":N,"pending":"verify"}.
std::string agent_wizard_mark_json(int64_t at_ms);

// Writes the mark into the settings folder now. Failures are ignored.
void write_agent_wizard_mark();

// Reads the mark at `path` once: a file that cannot be read or is not JSON is
// left in place and gives nothing; one that parses is removed, and gives the
// resume only when its "pending" is the text "verify". "app" is taken when it
// is text; "at_ms" when it is a whole number within signed 64 bits, else 0.
std::optional<AgentWizardResume> take_agent_wizard_mark(const std::filesystem::path& path);

// On the housekeeping tick of a signed-in terminal whose legal notice is
// accepted: takes the mark from the settings folder and, when it asks for
// the check step, hands it to `reopen` (the agents side marks the wizard
// active at its check step for that assistant with that start time and
// switches the agent server on). True when the wizard was reopened.
bool resume_agent_wizard(const std::function<void(const AgentWizardResume&)>& reopen);

}  // namespace kova
