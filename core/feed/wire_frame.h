#pragma once
// JSON tape frames: the typed `WireFrame` reader (rows of loose `RawRow`
// fields) and the reading of a JSON tape message into a batch for the tape.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/feed/tape_frame.h"
#include "core/tape/raw_row.h"
#include "platform/error.h"

namespace kova::feed {

struct WireFrame {
  std::vector<tape::RawRow> rows;
  bool snapshot = false;
  std::optional<bool> resumed;
  std::optional<uint64_t> head_n;
  uint64_t skipped = 0;
  std::optional<double> min_premium;
};

// Reads a JSON object with the optional keys "rows" (array of rows), "snapshot"
// (bool), "resumed" (bool or null), "head_n" (non-negative integer or null),
// "skipped" (non-negative integer) and "min_premium" (number or null), each at
// most once; unknown keys are skipped with their values. The same record may
// come as an array of those six values in that order. A row is an object read
// by exact key names (each at most once) or an array of at most 18 values in
// field order. Only white space may follow. Errors (kind parse) name the
// expected form: "struct WireFrame" or "struct RawRow", or the repeated field.
Result<WireFrame> read_wire_frame(std::string_view text);

// One row read alone with the same rules.
Result<tape::RawRow> read_raw_row_text(std::string_view text);

// A JSON tape message as the tape applies it: the typed reading, else a plain
// JSON object with a "rows" array whose object members are rows (other
// elements ignored; "snapshot" and "resumed" only as booleans, "head_n" and
// "skipped" only as non-negative integers, "min_premium" any number). Rows are
// converted with raw_row_to_print (refusals counted). Error "not a tape frame"
// when the text is neither.
FeedResult<DecodedTapeFrame> decode_json_tape_frame(std::string_view text);
// The same into a caller's batch, which is overwritten and keeps its capacity
// (a thread reading message after message reuses one batch and the texts of
// its prints). On an error the batch holds no prints.
FeedResult<void> decode_json_tape_frame_into(std::string_view text, DecodedTapeFrame& out);

}  // namespace kova::feed
