#pragma once
// File-system steps of the day vault, done on descriptors so that no path
// component is followed through a link: the root is made 0700 and refused
// when it is a link or another user's; removals walk the tree with
// O_DIRECTORY|O_NOFOLLOW descriptors and unlinkat.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/error.h"

namespace kova::vault {

// An owned file descriptor (-1 = none).
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& o) noexcept : fd_(o.release()) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();
  int get() const { return fd_; }
  int release() {
    const int f = fd_;
    fd_ = -1;
    return f;
  }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The text of the current errno.
std::string errno_text();
std::string errno_text(int err);

// Creates the root with any missing parents (the root itself 0700) and opens
// it. Refused when it is a link, not a directory or owned by another user;
// a root open to group or others is narrowed to 0700.
Result<UniqueFd> open_vault_root(const std::filesystem::path& root);

// Opens a directory entry of `dir` without following a link.
Result<UniqueFd> open_subfolder(int dir, const std::string& name);

// Whether `name` in `dir` is a real directory (not a link).
bool is_real_folder(int dir, const std::string& name);

// Removes `name` from `dir`: a real directory with everything in it, anything
// else as a single entry. False when anything could not be removed.
bool remove_entry_at(int dir, const std::string& name);

// Names of the entries of an open directory ("." and ".." left out), or the
// error text.
Result<std::vector<std::string>> list_folder(int dir);

// Reads a whole file of `dir`.
Result<std::vector<uint8_t>> read_file_at(int dir, const std::string& name);

// Writes everything, retrying interrupted and partial writes.
Result<void> write_all(int fd, std::span<const uint8_t> bytes);

// fsync, with the error text on failure.
Result<void> sync_fd(int fd);

}  // namespace kova::vault
