#pragma once
// Recorded-minutes manifests: the platform's list of the one-minute files of
// a recorded day. The document is read strictly; minute entries that are not
// usable are skipped without a message.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/json/fwd.hpp>

#include "platform/error.h"

namespace kova::replay {

inline constexpr uint64_t kMaxMinuteFileBytes = 67'108'864;

// One recorded minute.
struct Minute {
  std::string m;      // HHMM, UTC
  std::string epoch;  // the recording run
  std::string file;   // m + "-" + epoch + ".jsonl.gz"
  uint64_t n0 = 0;
  uint64_t n1 = 0;
  uint64_t rows = 0;
  uint64_t bytes = 0;
  bool operator==(const Minute&) const = default;
};

// The checked manifest of one day, shared read-only by the picker, the
// replay state and the replay driver.
struct DayManifest {
  std::string day;               // the day asked for
  std::vector<Minute> minutes;   // usable minutes in playing order, never empty
  uint64_t gap_count = 0;
};

// A manifest document as read, before its minutes are checked.
struct WireManifest {
  std::string day;
  std::vector<boost::json::value> minutes;
  uint64_t gap_count = 0;
  WireManifest();
  ~WireManifest();
  WireManifest(WireManifest&&) noexcept;
  WireManifest& operator=(WireManifest&&) noexcept;
};

// Reads the document: an object (or an array of day, minutes, gaps); a key
// given twice, `day` not a text, or `minutes` or `gaps` not a list is an
// error. Bytes that are not UTF-8 read as U+FFFD.
Result<WireManifest> read_wire_manifest(std::string_view body);

// Walks the entries from `*cursor` on and gives the next usable minute (the
// cursor moves past it), or none at the end. Usable: `m` four digits HHMM
// (HH ≤ 23, MM ≤ 59), `epoch` 1-24 of 0-9 a-z, `file` = m-epoch.jsonl.gz,
// `bytes` ≤ 64 MiB; an entry with a wrong type or a repeated key is skipped.
std::optional<Minute> next_valid_minute(const std::vector<boost::json::value>& entries,
                                        size_t* cursor);

// The minute of day of an HHMM text, or none.
std::optional<int> minute_of_day(std::string_view hhmm);

// (start of the first minute, end of the last minute), ms since 1970 UTC.
std::optional<std::pair<int64_t, int64_t>> replay_bounds(const DayManifest& manifest);

// The usable minutes of a document in playing order: by minute of day, then
// by the rank of their epoch (the order in which epochs first appear in the
// day), then by n0; of minutes with the same file only the first stays.
std::vector<Minute> playing_order(std::vector<Minute> minutes);

// The platform paths, with the day and the file name percent-encoded.
std::string manifest_path(std::string_view day);
std::string minute_file_path(std::string_view day, std::string_view name);

}  // namespace kova::replay
