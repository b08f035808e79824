#pragma once
// The terminal's live side as one object the boot starts and the services
// hold: the live and replay tape threads, the "live" connection thread, the
// alert feed the live tape evaluates prints against, the latest access token
// and the day vault's opening. Every other thread reaches the application only
// through the event sink it was given (the 512-event application channel).
//
// The connection thread runs the gateway session's loop over one loop context
// the runtime fills: prints and bin1 frames of the core-feed ("c…") streams go
// to the live tape, pushed documents and chain books to the pushed-document
// store, rows to the alert feed, subscription batches to the application as
// `frames` events, day summaries to the day-summary catch-up on the live tape.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <boost/json/fwd.hpp>

#include "core/alerts/alert_feed.h"
#include "core/live/live_connection.h"
#include "core/live/live_session.h"
#include "core/replay/recorded_days.h"
#include "core/replay/replay_state.h"
#include "core/tape/tape_thread.h"
#include "native/src/live/live_event.h"
#include "native/src/live/live_services.h"

namespace kova {
struct ChainBook;
class ChainQuoteMailbox;
class WantedContractQuotes;
}  // namespace kova
namespace kova::live {
class PushSink;
struct LiveLoopContext;
}
namespace kova::vault {
class KeyProtector;
struct DayVaultSlot;
}

namespace kova {

// The setting naming the live gateway ("wss://host[:port]/api/live/stream").
inline constexpr std::string_view kGatewayUrlSetting = "KOVA_TERMINAL_GATEWAY_URL";

// The gateway address of a setting's value: none when unset or empty; an
// unusable value is an error naming the setting.
Result<std::optional<live::WsUrl>> gateway_url_setting(const std::optional<std::string>& value);

struct LiveRuntimeOptions {
  std::optional<live::WsUrl> gateway;  // none: no connection thread (the tapes still run)
  std::string ca_file;                 // extra authorities for the gateway
  Clock* clock = nullptr;              // the system clock when null
  Clock* vault_clock = nullptr;        // the vault's day and writer clock (null: `clock`)
  live::EventSink* events = nullptr;   // where threads post (null: nothing posted)
  std::shared_ptr<live::EventSink> events_owned;  // keeps `events` alive when the runtime owns it
  std::shared_ptr<live::PushSink> push;  // the pushed-document store (null: pushes dropped)
  // The greeks boards' mailbox the chain book's option quotes are posted to
  // (null: dropped; the wanted contract quotes are filled either way).
  std::shared_ptr<ChainQuoteMailbox> chain_quotes;
  // The wanted contract quotes the chain book fills (null: a registry of the
  // runtime's own, which no reader asks).
  std::shared_ptr<WantedContractQuotes> wanted_quotes;
  // Where subscription batches go as `frames` events (empty: dropped).
  std::function<void(LiveEvent)> frames;
  // The market channel's rows and their message (empty: dropped); true when a
  // record changed.
  std::function<bool(const boost::json::array& rows, const boost::json::object& message)> market_rows;
  // The minute-file fetcher of recorded days for an access token (empty: a
  // replay start fails for want of its files).
  std::function<replay::FetchBytes(const std::string& token)> fetch_for_token;
  // Test seam: the connection's message loop (empty: the gateway session's
  // loop over the runtime's loop context).
  live::LiveMessageLoop message_loop;
  // Test seam: how the connection thread connects (empty: the real client).
  std::function<tl::expected<std::unique_ptr<live::WsConnection>, live::WsConnectFailure>(
      const live::WsConnectOptions&)>
      connect;
};

// The member tag the day vault is kept under: FNV-1a 64 of the account text,
// trimmed and lower-cased.
uint64_t vault_member_tag(std::string_view account);

class LiveRuntime : public std::enable_shared_from_this<LiveRuntime> {
 public:
  // Starts the live tape thread and, with a gateway, the connection thread.
  // The replay tape starts with a replay. Never fails: a thread that cannot
  // start leaves its tape unread ("The tape is not being read yet.").
  static std::shared_ptr<LiveRuntime> start(LiveRuntimeOptions options);
  ~LiveRuntime();  // stops the tapes and joins the connection thread
  LiveRuntime(const LiveRuntime&) = delete;
  LiveRuntime& operator=(const LiveRuntime&) = delete;

  // The application's commands: the token, a new connection, replay steering.
  void command(const LiveCommand& command);
  std::optional<std::string> access_token() const;

  // Streams wanted on the connection (kept across reconnects). A core-feed
  // id ("c…") takes the gateway's rows into the live tape.
  void want(std::string id, std::string_view channel, const boost::json::object& params);
  void unwant(const std::string& id);
  bool wants(std::string_view id) const;

  const tape::TapeHandle& live_tape() const { return live_tape_; }
  // Replay steering for the connection thread's replay driver: a start
  // publishes the filling state at once, then the driver plays the day in
  // place of the gateway connection. Dropped without a connection thread.
  void replay(live::ReplayCommand command);
  // The replay state the replay driver publishes, the tape selection and the
  // replay tape's clock: readers copy the pointer (it outlives the runtime
  // in their hands).
  const std::shared_ptr<replay::ReplayShared>& replay_shared() const { return replay_shared_; }
  // The replay tape while a replay runs (started on first use); none otherwise.
  std::optional<tape::TapeHandle> replay_tape() const;
  tape::TapeHandle start_replay_tape();
  void stop_replay_tape();
  // The store the device answers read: the replay tape's while one runs,
  // else the live one's; null while that tape is not read.
  std::shared_ptr<const tape::TapeStore> answer_tape() const;

  alerts::AlertFeed& alerts() { return *alerts_; }
  // The shortest refresh period (ms) of the panes' device reads of the tape
  // (0: none): the live tape tells the application of new prints at most
  // that often.
  void set_tape_read_period_ms(int64_t ms) { tape_read_period_ms_->store(ms, std::memory_order_relaxed); }
  bool connection_thread_running() const { return link_.has_value(); }
  std::optional<live::LiveOutcome> last_outcome() const;

  // The day vault: once per member tag, the opening job runs on the live
  // tape's thread (the tape replays what the vault kept). When the opening
  // cleared the tape (a replay or a refusal) the connection starts over, so
  // the gateway sends again what the cleared tape had. Gives whether a job
  // was queued.
  bool open_vault_for(std::string_view account, const std::filesystem::path& root,
                      std::shared_ptr<vault::KeyProtector> protector);

  // The signed-in member changed or signed out: both tapes are reset and the
  // next member's vault opens afresh.
  void member_changed();

  // The asking side of today's day-summary catch-up: an unanswered ask
  // fails, a retry whose time has come asks again (the application's upkeep
  // calls it).
  void day_catchup_tick();
  // Whether today's figures are still being filled from the server's day
  // summary: today's catch-up is wanted, asked or waiting to retry, or else
  // the previous day's is wanted or asked. Read under the stream-state lock.
  bool day_catchup_running() const;
  // The loop's shared records: the stream state, the link figures, the
  // replay clock and the lag (read by status views and tests).
  live::LiveLoopContext& loop() const { return *loop_; }
  // The chain book the connection thread fills: the wanted contract quotes
  // and their update count. Readers copy the pointer.
  const std::shared_ptr<ChainBook>& chain_book() const { return chain_book_; }
  // The day vault's status (core/vault/vault_open.h): the opening job writes
  // it, the quote hub reads whether the tape feeds may be asked for.
  const std::shared_ptr<vault::DayVaultSlot>& day_vault() const { return day_vault_; }

 private:
  explicit LiveRuntime(LiveRuntimeOptions options);
  void post(live::CoreEventKind kind);
  void fill_loop_context();

  LiveRuntimeOptions options_;
  // Shared with the live tape's thread, which holds it until it ends.
  std::shared_ptr<alerts::AlertFeed> alerts_ = std::make_shared<alerts::AlertFeed>();
  // Shared with the tape thread, which may outlive the runtime by a few messages.
  std::shared_ptr<std::atomic<int64_t>> tape_read_period_ms_ = std::make_shared<std::atomic<int64_t>>(0);
  tape::TapeHandle live_tape_;
  // Shared with the connection thread's replay driver and the readers.
  std::shared_ptr<replay::ReplayShared> replay_shared_ = std::make_shared<replay::ReplayShared>();
  std::shared_ptr<live::LiveLoopContext> loop_;
  // Shared with the loop context's chain-row hooks (the connection thread).
  std::shared_ptr<ChainBook> chain_book_;
  std::optional<live::LiveLink> link_;

  mutable std::mutex mu_;
  std::optional<std::string> token_;                                // guarded by mu_
  std::map<std::string, std::string, std::less<>> wanted_;          // id -> subscribe text; mu_
  std::optional<tape::TapeHandle> replay_tape_;                     // guarded by mu_
  std::shared_ptr<vault::DayVaultSlot> day_vault_;  // never null
  std::optional<uint64_t> vault_tag_;                               // guarded by mu_
};

}  // namespace kova
