#pragma once
// Whole-file writes that never leave a torn file, and reads of settings files
// that set a damaged file aside and fall back to its backup copy.
//
// Companion files sit beside the file and replace its extension:
// "alerts.json" has "alerts.tmp" (the next version while it is written),
// "alerts.bak" (the last good version) and "alerts.bad" (a damaged version set
// aside); a name without extension gets one added ("agents-port.tmp").

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/error.h"

namespace kova {

// The path with its extension replaced by `extension` (given without the dot).
std::filesystem::path companion_path(const std::filesystem::path& path, std::string_view extension);

struct AtomicWriteOptions {
  unsigned mode = 0600;  // permission bits of the new file
};

// Writes `bytes` as the whole new content of `path`:
//  1. creates the parent folder and missing folders above it (mode 0700);
//  2. writes the bytes to the companion "tmp" file, created new (a stale one
//     left by an earlier failure is removed first, a symbolic link there is
//     never followed), and flushes it to the disk;
//  3. renames it over `path` and flushes the folder.
// Any failure is returned (ErrorKind::io, text like "cannot write
// /x/layout.tmp: No space left on device") and leaves the old file as it was;
// a failed rename leaves the temporary file too. Writes whose temporary files
// coincide are serialised within the process; two processes must not write
// the same file at once.
Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                               AtomicWriteOptions options = {});

// As write_file_atomic, and before the new file replaces the old one the old
// content is copied to the companion "bak" file when `keep_previous` accepts
// it, so a damaged or missing file never replaces a good backup. A failed
// backup copy is ignored; the other failures are those of write_file_atomic.
Result<void> write_file_keeping_backup(const std::filesystem::path& path, std::string_view bytes,
                                       const std::function<bool(std::string_view)>& keep_previous,
                                       AtomicWriteOptions options = {});

// The whole content of a file. Errors: ErrorKind::not_found when it does not
// exist, ErrorKind::io for other failures, ErrorKind::limit when `max_bytes`
// is not 0 and the file is longer.
Result<std::string> read_file_bytes(const std::filesystem::path& path, std::size_t max_bytes = 0);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points above U+10FFFF).
bool bytes_are_utf8(std::string_view bytes);

// How a damaged file is set aside as its companion "bad" file (an older one is
// replaced; a failure to set it aside is ignored).
enum class SetAside {
  copy,  // the damaged file stays where it is
  move,  // the damaged file (or the link at its name) is removed after the copy
};

// Sets `path` aside as its "bad" companion: its bytes are copied into a new
// regular file of mode 0600 (a link at either name is never written through).
// Returns false when that failed.
bool set_aside_bad_file(const std::filesystem::path& path, SetAside how);

enum class LoadedFrom {
  file,     // the file itself
  backup,   // its "bak" companion
  nothing,  // neither gave a value: the caller uses its defaults
};

template <class T>
struct Recovered {
  std::optional<T> value;
  LoadedFrom source = LoadedFrom::nothing;
  // Why the file itself could not be used, when it existed: "not text" for
  // bytes that are not UTF-8, else the loader's error. Absent when the file was
  // used or did not exist (or could not be opened).
  std::optional<Error> problem;
};

// Reads `path` with `load` (a callable (std::string_view bytes) -> Result<T>).
// When the file exists but is not UTF-8 or `load` refuses it, the file is set
// aside as its "bad" companion (see SetAside) and the problem kept; then, as
// when the file cannot be read at all, the "bak" companion is read with the
// same loader and used when it loads. Never writes anything but the "bad" file.
template <class Load>
auto read_with_recovery(const std::filesystem::path& path, Load&& load,
                        SetAside how = SetAside::copy)
    -> Recovered<typename std::invoke_result_t<Load&, std::string_view>::value_type> {
  using T = typename std::invoke_result_t<Load&, std::string_view>::value_type;
  Recovered<T> out;
  if (Result<std::string> bytes = read_file_bytes(path)) {
    Result<T> loaded = bytes_are_utf8(*bytes) ? load(std::string_view(*bytes))
                                              : Result<T>(fail("not text", ErrorKind::parse));
    if (loaded) {
      out.value = std::move(*loaded);
      out.source = LoadedFrom::file;
      return out;
    }
    out.problem = std::move(loaded.error());
    set_aside_bad_file(path, how);
  }
  if (Result<std::string> bak = read_file_bytes(companion_path(path, "bak"));
      bak && bytes_are_utf8(*bak)) {
    if (Result<T> loaded = load(std::string_view(*bak))) {
      out.value = std::move(*loaded);
      out.source = LoadedFrom::backup;
    }
  }
  return out;
}

}  // namespace kova
