#pragma once
// The part heads of the gateway's chain-book frames: one record per part of
// the frame body, read from the header's "parts" list. Keys are matched
// exactly, unknown keys skipped; a wrong type or a missing required key
// refuses the head.

#include <cstdint>
#include <string>
#include <vector>

#include <boost/json/fwd.hpp>

#include "platform/error.h"

namespace kova::summary {

struct PartHead {
  std::string expiry;
  bool quoted = false;
  int64_t checked_ms = 0;
  int64_t changed_ms = 0;
  uint64_t n = 0;  // inflated length of the part
  uint64_t z = 0;  // deflated length in the frame body
  bool operator==(const PartHead&) const = default;
};

// Errors: "a part head is not readable".
Result<PartHead> read_part_head(const boost::json::value& v);
// Every head of a "parts" list, or the first head's error ("the part heads
// are not a list" when it is not a list).
Result<std::vector<PartHead>> read_part_heads(const boost::json::value& parts);

}  // namespace kova::summary
