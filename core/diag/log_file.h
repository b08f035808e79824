#pragma once
// Append-only log files that keep one older generation ("x.log" becomes
// "x.old.log" when it grows past its limit).

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace kova {

// "startup.log" gives "startup.old.log"; a name not ending in ".log" gets
// ".old" appended.
std::filesystem::path old_generation_path(const std::filesystem::path& log);

// Appends `line` (which carries its own line end) to `log` with one open,
// write and close, so that several threads and processes can share the file
// without a lock. Before writing, a file larger than `max_bytes` is moved over
// its older generation. Creates the file's folder (mode 0700) when missing and
// the file itself with mode 0600. Every failure is ignored: a log never fails
// its caller.
void append_log_line(const std::filesystem::path& log, uint64_t max_bytes, std::string_view line);

// A log file held open between lines, for frequent writers. It opens the file
// lazily (taking its size as the written count), and when the count has gone
// above `max_bytes` it closes it, moves it over its older generation and
// opens a fresh one. Not thread-safe: callers hold their own lock.
class HeldLogFile {
 public:
  HeldLogFile() = default;
  HeldLogFile(const HeldLogFile&) = delete;
  HeldLogFile& operator=(const HeldLogFile&) = delete;
  ~HeldLogFile();

  // Appends `line` to the file at `path` (opening or re-opening it there). A
  // failed open leaves no file open and drops the line: the next call tries
  // again. Write failures are ignored.
  void append(const std::filesystem::path& path, uint64_t max_bytes, std::string_view line);

  // Closes the file; the next append opens it again.
  void close();

  uint64_t written() const { return written_; }

 private:
  bool open(const std::filesystem::path& path);
  int fd_ = -1;
  std::filesystem::path path_;
  uint64_t written_ = 0;
};

}  // namespace kova
