#pragma once
// Diagnostic switches: read once per process from the environment (and, for
// diagnostics, the command line), then kept for the life of the process. Safe
// to read from any thread; concurrent first readers wait for the one maker.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kova {

// Whether diagnostic lines are written: the value of KOVA_TERMINAL_DIAG,
// trimmed and lower-cased, is "1", "on", "yes" or "true", or some argument
// after the program path is "--diagnose-live".
bool diagnostics_on();

// Whether the pane tape-read worker logs its greeks lines
// (KOVA_TERMINAL_GREEKS_LOG set, whatever its value, empty included).
bool greeks_log_on();

// Whether the price-source report is logged (KOVA_TERMINAL_PX_LOG set).
bool price_log_on();

// The memory statistics setting: KOVA_TERMINAL_MEM_LOG's value, or nothing.
const std::optional<std::string>& memory_log_setting();

// The rule behind `diagnostics_on`, given the variable's value (nothing when
// unset) and the whole argument list, program path first.
bool diagnostics_switch_from(std::optional<std::string_view> diag_variable,
                             std::span<const std::string> args);

}  // namespace kova
