#pragma once
// The day-summary (MDY1) encoder of the tests and the fake gateway: builds the
// body section by section from plain lists, so that a test can state a
// summary and then spoil one part of it; `synthetic_day_summary` states the
// summary of a synthetic day as the gateway would build it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kova::testing {

struct SyntheticDay;

struct SummaryContract {
  uint16_t root = 0;
  uint32_t yymmdd = 260116;
  uint8_t side = 0;  // 0 call, 1 put
  uint32_t strike = 5'000'000;
};

struct SummaryParts {
  std::string header;  // JSON; `standard_header` gives a valid one
  std::vector<std::string> roots;
  std::vector<SummaryContract> contracts;
  std::vector<std::string> others;
  std::vector<std::array<uint32_t, 7>> totals;  // one per contract, then per other
  std::vector<std::string> minute_names;
  std::vector<uint32_t> minute_counts;
  std::vector<uint16_t> minutes;
  std::vector<std::array<uint32_t, 4>> minute_values;
};

// A valid version-1 header; `extra` is raw JSON members (",\"k\":v") added at the end.
std::string standard_header(const std::string& extra = "", const std::string& day = "2026-03-09",
                            uint64_t head_n = 100, const std::string& epoch = "run-1");

// The inflated body.
std::vector<uint8_t> summary_body(const SummaryParts& s);

// "MDY1", the header length (big-endian u32), the header, the raw-deflated body.
std::vector<uint8_t> summary_frame(const std::string& header, const std::vector<uint8_t>& body);
std::vector<uint8_t> summary_frame(const SummaryParts& s);

// The summary of the day's prints up to row `until_n` (every print when none),
// each row counted once: per contract the size and premium (dollars) by side
// and the print count. `extra` is added to the header as in `standard_header`.
SummaryParts synthetic_day_summary(const SyntheticDay& day, const std::string& epoch,
                                   std::optional<uint64_t> until_n = std::nullopt, const std::string& extra = "");

}  // namespace kova::testing
