#pragma once
// The live loop's held record of one subscription stream, and the merging of
// an update into it (per-part data and high-water marks).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kova::feed {

struct PartState {
  std::shared_ptr<const std::string> data;
  uint64_t first = 0;
  uint64_t second = 0;
  uint64_t run = 0;
  uint8_t flag = 0;
  int64_t mark = 0;
};

struct StreamRecord {
  std::string key;
  std::optional<uint64_t> run;
  std::vector<std::string> part_names;
  int64_t cap = 0;  // no clamping when 0 or less
  int64_t overall_mark = 0;
  std::map<std::string, PartState, std::less<>> parts;
};

struct PartEntry {
  std::string name;
  std::shared_ptr<const std::string> data;
  uint64_t first = 0;
  uint64_t second = 0;
  uint8_t flag = 0;
};

struct StreamUpdate {
  std::string key;
  std::optional<uint64_t> base_run;
  bool reset = false;
  uint64_t new_run = 0;
  int64_t overall_mark = 0;
  std::vector<std::string> required;
  std::vector<PartEntry> entries;
  std::vector<int64_t> values;  // per required part name
};

namespace merge {
struct Refused {};
struct AnotherRun {
  int64_t base_run = -1;  // the update's, -1 when absent
  std::optional<uint64_t> held_run;
};
struct MissingPart {
  std::string name;
};
struct Merged {
  std::vector<std::string> delivered;
};
}  // namespace merge
using MergeOutcome = std::variant<merge::Refused, merge::AnotherRun, merge::MissingPart, merge::Merged>;

// Raises each named part's mark to values[i] (lowered to the cap when the cap
// is above 0). Nothing unless the counts match and parts are held.
void raise_part_marks(StreamRecord& record, const std::vector<int64_t>& values);

// Merges an update; changes nothing unless the outcome is Merged.
MergeOutcome merge_stream_record(StreamRecord& record, const StreamUpdate& update);

}  // namespace kova::feed
