#pragma once
// Every lab answer is shaped (long series summarised; lists, texts, tables
// and deep nesting cut; thinly observed table rows stripped of their
// numbers) and its numbers charged against 400 an answer and 20,000 a New
// York day, within 24,576 bytes of JSON. The caller holds the lab book lock.

#include <cstdint>
#include <string>
#include <vector>

#include <boost/json/value.hpp>

#include "core/lab/lab_result.h"
#include "core/lab/lab_state.h"

namespace kova::lab {

inline constexpr uint64_t kAnswerNumberCap = 400;
inline constexpr uint64_t kDailyNumberCap = 20'000;
inline constexpr std::size_t kAnswerByteCap = 24'576;

struct ShapeTally {
  std::vector<std::string> notes;  // in the order the cuts are met
  uint64_t numbers = 0;
};

struct ChargedAnswer {
  std::string result_id;           // "lab-" and 12 hex digits
  std::vector<std::string> notes;
  boost::json::value value;        // the shaped answer with its added keys
  uint64_t numbers = 0;
  std::size_t bytes = 0;           // length of its compact JSON text
};

// The shaped copy of a value; adds its cuts and numbers to the tally.
boost::json::value shape_answer_numbers(const boost::json::value& value, int depth, ShapeTally& tally);

// Shapes, checks and charges one answer on the budget (turning the day over
// first when `ny_day` is a new one). A refusal adds 1 to "refused" and gives
// the text for the agent; only a passing answer adds to "numbers".
LabResult<ChargedAnswer> charge_answer_numbers(const boost::json::value& answer, Budget& budget, uint64_t member,
                                               int64_t ny_day);

}  // namespace kova::lab
