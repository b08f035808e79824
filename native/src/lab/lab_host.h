#pragma once
// What the start-up hands the lab: the settings folder where the lab's sealed
// key lies, and the body of the "lab alerts" thread.
#include <filesystem>
#include <optional>

namespace kova {

void set_lab_settings_folder(std::filesystem::path dir);
std::optional<std::filesystem::path> lab_settings_folder();

// The body of the thread "lab alerts": every 20 s, the lab's approved alert
// proposals are checked against live levels. Never returns.
void evaluate_lab_alerts();

}  // namespace kova
