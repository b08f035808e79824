#pragma once
// JSON settings files: strict reading, recovery from a damaged file, and
// whole-file writes through core/files/atomic_file.h.

#include <filesystem>

#include <boost/json/value.hpp>

#include "core/files/atomic_file.h"
#include "core/json/json.h"

namespace kova {

// Reads and strictly parses a file. Errors: those of read_file_bytes, or the
// reader's parse error (ErrorKind::parse).
Result<boost::json::value> read_json_file(const std::filesystem::path& path,
                                          json::Limits limits = {});

// read_with_recovery with the strict reader as the loader: a damaged file is
// set aside as "bad" and the "bak" copy used when it parses.
Recovered<boost::json::value> read_json_file_with_recovery(const std::filesystem::path& path,
                                                           json::Limits limits = {},
                                                           SetAside how = SetAside::copy);

enum class JsonLayout {
  compact,
  pretty,  // two-space indent, as json::write_pretty
};

struct JsonFileOptions {
  JsonLayout layout = JsonLayout::pretty;
  json::WriteOptions write;
  AtomicWriteOptions file;
};

// Writes the value as the whole new content of the file (write_file_atomic).
Result<void> write_json_file(const std::filesystem::path& path, const boost::json::value& value,
                             JsonFileOptions options = {});

// The same, keeping the previous file as "bak" when it still parses strictly.
Result<void> write_json_file_keeping_backup(const std::filesystem::path& path,
                                            const boost::json::value& value,
                                            JsonFileOptions options = {});

}  // namespace kova
