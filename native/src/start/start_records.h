#pragma once
// The small records one start leaves for the next in the local program
// folder: start.json (how the latest start went) and render.json (a standing
// choice of software drawing), and the save they are written with.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace kova {

// start.json and render.json in the local program folder; empty paths when
// the folder cannot be had (then nothing is written).
std::filesystem::path start_json_path();
std::filesystem::path render_json_path();

// The temporary file of `save_via_temp_file`: the extension replaced by
// "kova-tmp" ("start.json" gives "start.kova-tmp"; "agents-port" and
// ".hidden" get ".kova-tmp" appended).
std::filesystem::path kova_tmp_path(const std::filesystem::path& target);

// Writes `bytes` to the temporary file (created new, mode 0600, never through
// a symbolic link) and renames it over `target`. A failed write leaves the
// target untouched; a failed rename removes the temporary file. Errors have
// kind io and a text such as "cannot write /x/start.kova-tmp: No space left on
// device".
Result<void> save_via_temp_file(const std::filesystem::path& target, std::string_view bytes);

// The start record, compact, keys in byte order:
// {"at_ms":N,"ok":B,"pid":N,"software":B,"version":"0.12.6"}; a negative
// time (a clock before 1970) is written as 0.
std::string start_record_json(int64_t at_ms, bool ok, uint32_t pid, bool software);

// Writes start.json with "at_ms" now and this process's id, creating the local
// program folder when missing. Failures are ignored.
void write_start_record(bool ok, bool software);

}  // namespace kova
