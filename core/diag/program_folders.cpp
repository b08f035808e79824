#include "core/diag/program_folders.h"

#include "platform/folders.h"

namespace kova {

std::filesystem::path local_program_folder() {
  auto dir = local_program_dir();
  return dir ? *dir : std::filesystem::path();
}

std::filesystem::path logs_folder() {
  auto dir = local_program_folder();
  return dir.empty() ? dir : dir / "logs";
}

std::filesystem::path settings_folder_path() {
  auto dir = roaming_settings_dir();
  return dir ? *dir : std::filesystem::path();
}

}  // namespace kova
