#pragma once
// The message loop of one live connection: drives a `LiveSession` over the
// open WebSocket, sends every piece of data where it belongs (prints to the
// live tape, pushed documents and chain books to the push store, day
// summaries to the "day" worker, rows to the alert engine, the market strip,
// the quote books and the panes), keeps the day-summary asks, the link
// figures, the live and replay clocks and the chain statistics, and ends the
// connection with the live thread's (kind, code).
//
// Wiring: build one `LiveLoopContext` for the process, then
//   cfg.message_loop = live_session_loop(ctx);
//   cfg.apply_control = live_control_applier(ctx);
// in the `LiveConnectionConfig` handed to `LiveLink::spawn`.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/feed/market_frame.h"
#include "core/live/day_summary_worker.h"
#include "core/live/live_clock.h"
#include "core/live/live_command.h"
#include "core/live/live_connection.h"
#include "core/live/live_session.h"
#include "platform/clock.h"

namespace kova::alerts {
struct AlertFeed;
}
namespace kova::tape {
struct TapeContext;
struct TapeStore;
}  // namespace kova::tape

namespace kova::live {

// Process-wide figures of the link, read without locks.
struct LiveLinkFigures {
  std::atomic<bool> connected{false};
  std::atomic<uint64_t> hello_count{0};
  std::atomic<int64_t> last_message_ms{0};  // wall ms of the last text or binary message
  std::atomic<bool> full_tape{false};
  std::atomic<uint64_t> bin2_bytes{0};
  std::array<std::atomic<bool>, 4> bin2_seen{};
};

// The gateway's replay clock as the last status message gave it.
struct LiveClockRecord {
  mutable std::mutex mu;
  std::optional<ReplayClock> clock;  // guarded by mu
  int64_t arrived_mono_ms = 0;       // guarded by mu
};

// The per-subscription and per-book statistics of the diagnostics lines
// (labels "zqf chain" and "chain book"). Each call gives the lines to write.
class ChainStats {
 public:
  std::vector<std::string> subscribed(std::string_view id, const LiveSubscription& sub, int64_t now_ms);
  std::vector<std::string> unsubscribed(std::string_view id);
  std::vector<std::string> data(std::string_view id, size_t rows, int64_t now_ms);
  std::vector<std::string> book_changed(std::string_view key, size_t expiries, int64_t now_ms);

 private:
  // Two counts over a window of at least a minute.
  struct RateWindow {
    int64_t since_ms = 0;
    uint64_t first = 0;
    uint64_t second = 0;
    // Adds to both counts; once a minute has passed, the line of both rates
    // per minute ("<label> <a> <first_unit>/min, <b> <second_unit>/min"), and
    // a new window whose first count starts at `first_after`.
    std::optional<std::string> add(uint64_t first_n, uint64_t second_n, int64_t now_ms,
                                   std::string_view label, std::string_view first_unit,
                                   std::string_view second_unit, uint64_t first_after);
  };
  struct SubStat {
    int64_t subscribed_ms = 0;
    std::optional<int64_t> first_ms;
    RateWindow rate;  // messages, rows
  };
  struct BookStat {
    RateWindow rate;  // frames, expiries
  };
  std::mutex mu_;
  std::map<std::string, SubStat, std::less<>> subs_;
  std::map<std::string, BookStat, std::less<>> books_;
};

// The resume rule's lookup in the live tape's record of held streams: the
// row after the last one held for this id (or, for an id the tape does not
// know, for a stream of the same symbols and floor), only when those rows
// came from `hello_run`.
std::optional<uint64_t> held_stream_from_n(const tape::TapeStore& store, std::string_view id,
                                           const CoreFeedStream& stream, std::string_view hello_run);

struct LiveLoopContext {
  Clock* clock = nullptr;  // the system clock when null
  EventSink* events = nullptr;
  StreamStateRecord stream;
  LiveSideTables side;  // `side.stream` is set to `&stream` by the loop when empty
  LiveLinkFigures figures;
  LiveClockRecord replay_clock;
  LiveLag lag;
  alerts::AlertFeed* alerts = nullptr;

  // Neighbours; each may be empty (the data is then dropped or only counted).
  // The market channel's rows and their message (a snapshot carries bars);
  // true: a record changed.
  std::function<bool(const boost::json::array& rows, const boost::json::object& message)> market_rows;
  std::function<void(const boost::json::array& rows)> quote_rows;
  std::function<void(std::vector<feed::QuoteBookRow> rows)> chain_rows;
  std::function<void(FrameBatch batch)> frames;
  // Reads one day summary (on the "day" worker, one in flight).
  std::function<void(std::vector<uint8_t> frame)> read_day_summary;
  // The quote hub's catch-up flag, read at a hello.
  std::function<bool()> catchup_armed;
  // Today's summary refused by the gateway: log, move the state on by the
  // retry schedule (called under the stream-state lock). When empty the
  // state goes to retry with the reason "unavailable".
  std::function<void(DayCatchup& today, std::string_view code, int64_t now_ms)> day_summary_refused;
  // The tape-thread side of an ask (`expect_day_summary`).
  std::function<void(tape::TapeContext& tape, const std::string& run)> expect_day_summary;
  // Diagnostics lines (label, text). Empty: `diag_line`, and the lines and
  // chain statistics are kept only while diagnostics are on. Set: every line
  // goes here whatever the switch (tests).
  std::function<void(std::string_view label, std::string_view text)> diag;

  // Kept across connections.
  std::mutex bin2_mu;
  feed::Bin2Streams bin2;  // guarded by bin2_mu
  ChainStats chain_stats;
  std::atomic<uint64_t> chain_rows_total{0};
  std::atomic<uint64_t> refused_frames{0};
  std::unique_ptr<DaySummaryWorker> day_worker;  // made at the first summary
};

// Runs one connection from the hello to its end.
LiveOutcome run_live_session(LiveLoopContext& ctx, LiveThreadState& st, WsConnection& ws, LiveLinkShared& shared);

// The live thread's hooks over one context.
LiveMessageLoop live_session_loop(std::shared_ptr<LiveLoopContext> ctx);
std::function<bool(LiveThreadState&, LiveControl)> live_control_applier(std::shared_ptr<LiveLoopContext> ctx);

}  // namespace kova::live
