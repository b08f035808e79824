#pragma once
// The member's data links as the start-up reaches them.
#include <filesystem>
#include <optional>

namespace kova {

// Reads brokers.json from the settings folder into the data-links state; an
// absent or unreadable file leaves no links.
void load_data_links(const std::filesystem::path& settings_dir);

// The folder the links were loaded from, when any.
std::optional<std::filesystem::path> data_links_folder();

}  // namespace kova
