#pragma once
// What the desk chrome (top bar, market strip, feed chip, pane title bars)
// reads of the stores and the stream beyond the shell state proper: plain
// values copied for this frame and lookups into the process-wide stores.
// The application fills it once per frame; tests fill it by hand. An unset
// lookup answers "not known".
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/market/data_envelope.h"
#include "core/market/pane_freshness.h"
#include "core/market/symbol_quote.h"
#include "core/replay/replay_state.h"

namespace kova {

// The live stream's status record, with times on the monotonic clock (ms).
struct StreamFacts {
  uint8_t state = 0;                        // 2: open
  std::optional<int64_t> last_frame_mono;   // when its last frame arrived
  std::optional<uint64_t> print_age_ms;     // from the server's status, 0 after a tape frame
  uint8_t feed_flag = 0;                    // the server's feed flag; live only while 1
  double wildcard_min_premium = 0;          // dollars
  std::optional<int64_t> last_pane_update_mono;
  // The stream's replay clock while its last frame is recent.
  struct Recent {
    double speed = 1;
    int64_t clock_ms = 0;
  };
  std::optional<Recent> recent;
  // How the stream last ended: kind 0 closed with a code, 1 refused with an
  // HTTP status, 2 connection lost.
  struct End {
    uint8_t kind = 0;
    uint16_t code = 0;
    int64_t at_mono = 0;
  };
  std::optional<End> last_end;
  // The feed delay estimate and its monotonic update time.
  uint64_t delay_ms = 0;
  std::optional<int64_t> delay_updated_mono;
  bool state_ok = false;  // the stream's state counts as healthy for pane sources
};

// A price-change mark of a strip symbol: direction (-1, 0, +1) and when.
struct PriceMark {
  int8_t direction = 0;
  int64_t at_mono = 0;
};

struct ChromeFacts {
  int64_t mono_ms = 0;    // the monotonic clock now
  int64_t system_ms = 0;  // the system clock now (epoch ms)
  int64_t now_ms = 0;     // the terminal's clock: replay, stream or system
  int64_t steady_ns = 0;  // the response cache's clock now (steady_clock)
  StreamFacts stream;
  // The replay session of this terminal and the process-wide replay flag.
  std::optional<replay::ReplayState> replay;
  bool replaying = false;
  std::optional<int64_t> tape_newest_ms;  // the tape's newest print (epoch ms)
  bool filling_today = false;             // today's figures still on their way
  // Market strip.
  std::vector<std::string> strip;
  std::optional<std::string> strip_edit;
  std::function<std::optional<SymbolQuote>(std::string_view symbol)> quote;
  std::function<std::optional<PriceMark>(std::string_view ticker)> price_mark;
  // Top bar.
  uint64_t unseen_alerts = 0;
  // Status bar: the tape's prints per second with its per-second history
  // (oldest first), the held prints and the application's last notice.
  double prints_per_second = 0;
  std::vector<float> rate_history;
  uint64_t held_prints = 0;
  std::string status_notice;
  // Pane sources.
  std::function<std::optional<DataEnvelope>(std::string_view path)> stamp;
  std::function<std::optional<int64_t>(std::string_view path)> push_received;  // epoch ms
  std::function<bool(std::string_view path)> push_exists;
  // Device levels behind a path: (held, time) when the path is read.
  std::function<std::optional<std::pair<bool, int64_t>>(std::string_view path)> levels_state;
  std::function<int64_t(std::string_view path)> levels_age_limit_ms;
  std::function<GreeksHeld(std::string_view ticker)> greeks;
  // The time of the answer behind one read of a pane's tool (epoch ms).
  std::function<std::optional<int64_t>(std::string_view tool_id, std::string_view path)> answer_time;
  std::function<bool(std::string_view path)> device_levels_ready;
  std::function<std::optional<std::string>(bool arabic)> filling_note;
  std::function<bool(std::string_view symbol)> in_family_table;
  // The member's published tools: id -> (English title, Arabic title).
  std::function<std::optional<std::pair<std::string, std::string>>(std::string_view id)>
      user_tool_titles;
  // Diagnostics on: the pane badges record and log their state changes.
  bool diagnostics = false;
  // Where a badge's "chip" diagnostic text goes; unset: diag.log (`diag_line_write`).
  std::function<void(std::string_view text)> chip_log;
};

}  // namespace kova
