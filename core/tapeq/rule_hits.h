#pragma once
// What an alert rule would have fired today: the rule's test detector run
// over the prints the tape holds, in time order across tickers, with a note
// on how complete that tape is. One result is shared and kept for 30 s.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/alerts/alert_engine.h"
#include "core/tape/store.h"

namespace kova {
class Clock;
}

namespace kova::tapeq {

struct RuleTapeTest {
  alerts::DetectorSummary summary;
  std::optional<int64_t> first_print_ms;  // of the prints fed
  std::optional<int64_t> last_print_ms;
  std::string note_en, note_ar;
  int64_t since_ms = 0;  // from when the test is meaningful
  bool started_late = false;
};

// A rule over every ticker is run over the newest whole minutes holding at
// most this many prints.
inline constexpr uint64_t kRuleTestPrintBudget = 3'000'000;
inline constexpr int64_t kRuleTestReuseMs = 30'000;

// Runs (or reuses, for 30 s on `clock`'s monotonic time, when `key` and
// `floor` match bit for bit) the rule's test over the held tape.
std::shared_ptr<const RuleTapeTest> rule_hits_on_tape(const tape::TapeStore& store, std::string_view key,
                                                      const alerts::Rule& rule, double floor, Clock& clock);

// The same without the cache.
RuleTapeTest run_rule_on_tape(const tape::TapeStore& store, const alerts::Rule& rule, double floor);

}  // namespace kova::tapeq
