#pragma once
// Where the program keeps its start-up files and logs.

#include <filesystem>

namespace kova {

// The local program folder (main.pid, start.json, render.json, logs/), or an
// empty path when the user's folders cannot be had: writers then drop what
// they would have written rather than use a shared or working folder.
std::filesystem::path local_program_folder();

// The `logs` folder inside the local program folder (empty as above). The
// path function does not create the logs folder; the log writers do.
std::filesystem::path logs_folder();

// The roaming settings folder (layout.json, look.json, agent-wizard.json, ...),
// or an empty path when it cannot be had.
std::filesystem::path settings_folder_path();

}  // namespace kova
