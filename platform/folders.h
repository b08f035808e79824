#pragma once
// The folders the terminal keeps its files in, resolved from the XDG base
// directory variables of the current user.
//
// Every function below resolves its folder, creates it (and any missing
// parent) with mode 0700 when it does not exist yet, and returns its path.
// An existing folder keeps its mode. A variable that is unset, empty or holds
// a relative path counts as unset (relative XDG paths are invalid); the
// default under $HOME is used then. With neither the variable nor an absolute
// $HOME the result is an error: the terminal never falls back to the working
// folder or to a shared, predictable path under /tmp.
//
// Thread-safe; every call reads the environment afresh (tests point the
// variables at temporary folders).

#include <filesystem>
#include <string_view>

#include "platform/error.h"

namespace kova {

// The name of the terminal's folder inside each base directory.
inline constexpr std::string_view kAppFolderName = "kova-terminal";

// Roaming settings (session.json, layout.json, look.json, alerts.json, ...):
// $XDG_CONFIG_HOME/kova-terminal, default ~/.config/kova-terminal.
Result<std::filesystem::path> roaming_settings_dir();

// Local program folder (main.pid, start.json, render.json, logs/):
// $XDG_STATE_HOME/kova-terminal, default ~/.local/state/kova-terminal.
Result<std::filesystem::path> local_program_dir();

// The terminal's data folder: $XDG_DATA_HOME/kova-terminal, default
// ~/.local/share/kova-terminal. The day vault, the lab and the per-user
// sealing key live under it.
Result<std::filesystem::path> data_dir();

// Root of the tape's day vault: data_dir()/dayvault.
Result<std::filesystem::path> vault_dir();

// The lab folder: $KOVA_LAB_DIR when set and not empty (taken as it stands,
// also when relative), else data_dir()/lab.
Result<std::filesystem::path> lab_dir();

// The member's Documents folder: $XDG_DOCUMENTS_DIR, default ~/Documents.
Result<std::filesystem::path> documents_dir();

// Creates `dir` and every missing parent with mode 0700 (exactly, whatever
// the umask). An existing folder is left as it is; an existing non-folder at
// `dir` is an error. Used by the folder functions above and by writers that
// make private sub-folders (logs/, the sealing key folder).
Result<void> ensure_private_dir(const std::filesystem::path& dir);

}  // namespace kova
