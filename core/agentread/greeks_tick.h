#pragma once
// The "greeks-tick" worker: every 150 ms (at least 50 ms of sleep) the
// greeks boards of the tickers asked for in the last 10 s are rebuilt, and
// when a board changed every pane answer registered on it is put again into
// the answer cache under the new board's check value; one event tells the
// application per cycle that changed something. Also the greeks draw
// statistics the provenance line records and the worker reports.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/local/local_answer.h"

namespace kova {

class Clock;
struct GreeksBoard;
struct GreeksBoardContext;

namespace agentread {

struct BoardRegistration {
  uint64_t key = 0;
  local::LocalAnswer model;
  std::function<std::optional<local::LocalAnswer>(const local::LocalAnswer&, const GreeksBoard&)> derive;
};

// A ticker's board with the time its last build took.
struct BuiltBoard {
  std::string ticker;
  std::shared_ptr<const GreeksBoard> board;
  int64_t build_ns = 0;
};

// What one cycle reaches; `greeks_tick_hooks(ctx)` gives the terminal's.
struct GreeksTickHooks {
  Clock* clock = nullptr;  // null: the system clock
  // Tickers asked for at or after the monotonic time, with their language.
  std::function<std::vector<std::pair<std::string, bool>>(int64_t since_ns)> wanted;
  std::function<std::shared_ptr<const GreeksBoard>(const std::string& ticker)> current_board;
  std::function<std::shared_ptr<const GreeksBoard>(const std::string& ticker, bool arabic)> build_board;
  std::function<std::vector<BoardRegistration>(const std::string& ticker)> registrations;
  std::function<bool(uint64_t key, uint64_t check)> cached;
  std::function<void(uint64_t key, uint64_t check, local::LocalAnswer answer)> put;
  std::function<void()> post_changed;  // `device_answers_changed`
  // Every ticker that has a board, for the greeks log (copied under the
  // store's lock).
  std::function<std::vector<BuiltBoard>()> boards;
  std::function<void(const std::string& line)> diag_log;
  std::function<void(const std::string& line)> stderr_line;
  bool diag = false;
  bool greeks_log = false;
};

// The hooks over a board context (never null; each hook holds a copy): its
// store's chain status, boards, registrations and answer cache.
// `post_changed` and `diag_log` are the caller's.
GreeksTickHooks greeks_tick_hooks(std::shared_ptr<GreeksBoardContext> ctx);

// One cycle; returns whether something changed (the event was posted).
bool greeks_tick_cycle(const GreeksTickHooks& hooks);

// The sleep after a cycle that took `elapsed_ms`: 150 − e below 100 ms, else
// 50 (150 when the clock went back).
int64_t greeks_tick_sleep_ms(int64_t elapsed_ms);

// The thread body: cycles until `stop` is set (never, for the terminal's).
// Any failure of a cycle is caught; the next cycle runs.
void tape_read_worker(const GreeksTickHooks& hooks, const std::atomic<bool>* stop);

// ---- draw statistics ----

// Records one draw of the board `key`'s provenance line with the greeks'
// age at that draw.
void record_greeks_draw(const std::string& key, int64_t age_ms, int64_t now_ns);
// The windows 10 s or older as report lines (removing them); `remove` false
// leaves every window in place.
std::vector<std::string> take_greeks_draw_reports(int64_t now_ns);
void reset_greeks_draw_stats();

inline constexpr const char* kChainMissesPaneText = "the live chain does not cover this pane";

}  // namespace agentread
}  // namespace kova
