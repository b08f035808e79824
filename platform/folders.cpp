#include "platform/folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace kova {
namespace folders_detail {

// The value of an environment variable when it is set and not empty.
std::string env_text(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// An absolute path from the variable, or empty: relative XDG paths are invalid
// and must be ignored rather than resolved against the working folder.
std::filesystem::path absolute_env_path(const char* name) {
  std::string v = env_text(name);
  if (v.empty() || v.front() != '/') return {};
  return std::filesystem::path(v);
}

// $VAR/kova-terminal, else $HOME/<home_default>/kova-terminal (or without the
// app folder when `app_folder` is false).
Result<std::filesystem::path> base_folder(const char* var, const char* home_default, const char* what,
                                          bool app_folder) {
  std::filesystem::path base = absolute_env_path(var);
  if (base.empty()) {
    std::filesystem::path home = absolute_env_path("HOME");
    if (home.empty())
      return fail(fmt::format("the {} cannot be found: neither {} nor HOME is set to an absolute path", what,
                              var),
                  ErrorKind::not_found);
    base = home / home_default;
  }
  if (app_folder) base /= std::string(kAppFolderName);
  return base.lexically_normal();
}

Result<std::filesystem::path> created(Result<std::filesystem::path> dir) {
  if (!dir) return dir;
  if (auto made = ensure_private_dir(*dir); !made) return tl::unexpected(made.error());
  return dir;
}

}  // namespace folders_detail

Result<void> ensure_private_dir(const std::filesystem::path& dir) {
  if (dir.empty()) return fail("cannot create a folder with an empty path", ErrorKind::io);
  // Walk up to the first folder that exists, then create downwards so that
  // every folder made here gets 0700, not just the last one.
  std::vector<std::filesystem::path> missing;
  std::filesystem::path p = dir.lexically_normal();
  if (p.has_filename() == false && p.has_parent_path()) p = p.parent_path();
  for (;;) {
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode))
        return fail(fmt::format("{} exists and is not a folder", p.string()), ErrorKind::io);
      break;
    }
    if (errno != ENOENT && errno != ENOTDIR)
      return fail(fmt::format("cannot reach {}: {}", p.string(), std::strerror(errno)), ErrorKind::io);
    missing.push_back(p);
    std::filesystem::path parent = p.parent_path();
    if (parent.empty() || parent == p) break;
    p = parent;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0700) != 0) {
      if (errno == EEXIST) {
        // Another process made it first; accept it only when it is a folder.
        struct stat st {};
        if (::stat(it->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        return fail(fmt::format("{} exists and is not a folder", it->string()), ErrorKind::io);
      }
      return fail(fmt::format("cannot create the folder {}: {}", it->string(), std::strerror(errno)),
                  ErrorKind::io);
    }
    // mkdir's mode is masked by the umask; the folder must be exactly 0700.
    if (::chmod(it->c_str(), 0700) != 0)
      return fail(fmt::format("cannot set the mode of {}: {}", it->string(), std::strerror(errno)),
                  ErrorKind::io);
  }
  return {};
}

Result<std::filesystem::path> roaming_settings_dir() {
  return folders_detail::created(
      folders_detail::base_folder("XDG_CONFIG_HOME", ".config", "settings folder", true));
}

Result<std::filesystem::path> local_program_dir() {
  return folders_detail::created(
      folders_detail::base_folder("XDG_STATE_HOME", ".local/state", "local program folder", true));
}

Result<std::filesystem::path> data_dir() {
  return folders_detail::created(
      folders_detail::base_folder("XDG_DATA_HOME", ".local/share", "data folder", true));
}

Result<std::filesystem::path> vault_dir() {
  auto base = folders_detail::base_folder("XDG_DATA_HOME", ".local/share", "data folder", true);
  if (!base) return base;
  return folders_detail::created(*base / "dayvault");
}

Result<std::filesystem::path> lab_dir() {
  std::string over = folders_detail::env_text("KOVA_LAB_DIR");
  if (!over.empty()) return folders_detail::created(std::filesystem::path(over));
  auto base = folders_detail::base_folder("XDG_DATA_HOME", ".local/share", "data folder", true);
  if (!base) return base;
  return folders_detail::created(*base / "lab");
}

Result<std::filesystem::path> documents_dir() {
  return folders_detail::created(
      folders_detail::base_folder("XDG_DOCUMENTS_DIR", "Documents", "Documents folder", false));
}

}  // namespace kova
