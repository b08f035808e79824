#pragma once
// Diagnostic lines: standard error and logs/diag.log, only while the
// diagnostics switch is on.

#include <cstdint>
#include <string>
#include <string_view>

namespace kova {

// Above this count of written bytes diag.log is moved over diag.old.log.
inline constexpr uint64_t kDiagLogLimit = 2'097'152;

// "{utc time with ms} diag: {topic}: {text}" (no line end), every CR and LF of
// the text turned into a blank.
std::string diag_line_text(int64_t utc_ms, std::string_view topic, std::string_view text);

// Writes one diagnostic line when `diagnostics_on()`, else nothing. Topics are
// short lower-case names of the writer's subject ("day summary"). The text
// passes through `redact_secrets` first. The line goes
// to standard error, then under one process-wide lock to diag.log (held open,
// rotated above 2 MiB). Never fails; safe from any thread.
void diag_line(std::string_view topic, std::string_view text);

// The writing part of `diag_line`, whatever the switch says.
void diag_line_write(std::string_view topic, std::string_view text);

}  // namespace kova
