#pragma once
// The alert log: every fired alert is appended as one compact JSON line to
// "alerts-YYYY-MM-DD.log" (the New York date of the alert) in the settings
// folder, at most 5,000 lines a New York day. A file that cannot be opened
// or written loses the line without a message.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/alerts/alert_engine.h"

namespace kova::alerts {

inline constexpr uint32_t kAlertLogLinesPerDay = 5'000;

// Where the log goes and the per-day line counter (kept in the alert state,
// under the alert lock).
struct AlertLog {
  std::optional<std::filesystem::path> folder;  // none: nothing is logged
  std::optional<int64_t> day;                   // New York day of the count
  uint32_t count = 0;
};

// The log line of an event (keys in byte order, no final line feed).
std::string alert_log_line(const AlertEvent& event);

// The file name of the New York day of `at_ms`: "alerts-2026-03-05.log".
std::string alert_log_file_name(int64_t at_ms);

// Appends the event's line to its day's file (counted even when the write
// fails). Gives whether a line was written.
bool alert_event_json(AlertLog& log, const AlertEvent& event);

}  // namespace kova::alerts
