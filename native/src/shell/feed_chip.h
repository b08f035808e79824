#pragma once
// Whether the live feed flows: its state, the words for a dropped stream,
// the stalest price of the market strip, and the top bar's status chip.
// Pure functions of the shell state's chrome facts; main thread.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "native/src/shell/shell_view.h"

namespace kova {

struct FeedState {
  enum Kind : uint8_t { Live = 0, Replaying = 1, Delayed = 2, Offline = 3 };
  Kind kind = Offline;
  double speed = 1;      // Replaying
  int64_t clock_ms = 0;  // Replaying
};

FeedState feed_quiet_check(const ChromeFacts& facts);

struct ConnectionLine {
  std::string label;
  std::string explanation;
};
// Why the stream is down, for 600 s after it ended (600 s exactly still
// counts) and only while it is not open; none for unknown ends.
std::optional<ConnectionLine> connection_state_line(const ChromeFacts& facts, bool arabic);

// The strip symbol whose quote is late (not live, and delayed, polled at 2 s
// or faster, or older than its poll interval + 2 s) with the greatest age;
// the later symbol on equal ages.
std::optional<std::pair<std::string, int64_t>> stalest_strip_price(const ChromeFacts& facts);

// The feed delay estimate while non-zero and updated less than 10 s ago.
std::optional<uint64_t> feed_delay_reading(const ChromeFacts& facts);

// "999 ms" below a second, else "1.0 s".
std::string feed_delay_text(uint64_t ms);

// The chip's label, detail, hint and colours, as drawn.
struct FeedChipFace {
  std::string label;
  std::optional<std::string> detail;
  std::string hint;
  ui::Color text;
  ui::Color background;
  float dot_diameter = 6;
  float dot_alpha = 1;
};
FeedChipFace feed_chip_face(const ChromeFacts& facts, bool arabic);

// The chip: dot, label and detail in a pill that opens the replay picker of
// `window`, with its hint below.
ShellElement feed_status_chip(const ShellState& state, ShellWindowId window, bool arabic);

}  // namespace kova
