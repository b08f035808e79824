#pragma once
// One connection of the live gateway as a state machine, apart from the
// socket: which subscriptions go out and when, where every text message
// goes, how pane rows are batched, and when the connection ends. The message
// loop feeds it what it reads and sends what it gives back; everything it
// reaches outside the connection goes through `LiveSinks`.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/json/fwd.hpp>

#include "core/live/live_protocol.h"

namespace kova::live {

// One wanted subscription.
struct LiveSubscription {
  std::string channel;
  std::shared_ptr<const boost::json::object> params;  // never null once added
};
using SubscriptionTable = std::map<std::string, LiveSubscription, std::less<>>;

// Whether a subscription may go out: every channel but "tape"; a "tape"
// stream when it names "symbols" or a "contract" (a non-empty text or list),
// or asks a "min_premium" of at least the gateway's wildcard floor.
bool tape_sub_from_params(std::string_view channel, const boost::json::object* params,
                          double wildcard_floor);

// Rows waiting for a pane: oldest first; "rest" is the newest message
// without "rows", "ch" and "id".
struct FrameBatch {
  std::string id;
  std::vector<std::shared_ptr<const boost::json::value>> rows;
  std::shared_ptr<const boost::json::object> rest;
};

struct FeedStatusFacts {
  bool age_present = false;
  uint64_t age_ms = 0;
  bool feed_up = false;
};

// Where the connection's data goes. A missing entry drops that data.
struct LiveSinks {
  std::function<void(std::string_view id, std::string_view text)> core_text;
  std::function<bool(std::string_view id, const boost::json::object& message)> push_message;
  std::function<bool(std::string_view id, std::string_view code)> push_error;
  std::function<void(std::string_view id, std::string_view code)> day_error;
  std::function<bool(const boost::json::array& rows, const boost::json::object& params, uint64_t skipped)>
      alert_rows;
  std::function<bool(const boost::json::array& rows, const boost::json::object& message)> market_rows;
  std::function<void(const boost::json::array& rows)> quote_rows;
  std::function<void(const GatewayLimits& limits, std::string_view epoch)> hello;
  std::function<void(const FeedStatusFacts&, bool feed_lost)> feed_status;
  std::function<void(std::optional<ReplayClock>)> replay_clock;
  std::function<void(int64_t live_ms)> live_clock;
  std::function<void(FrameBatch)> frames;
  std::function<void()> alerts_fired;
  std::function<void()> market_changed;
  std::function<void()> push_changed;
  // The resume rule: the row number a core-feed subscribe starts from.
  std::function<std::optional<uint64_t>(std::string_view id, const LiveSubscription&)> from_n;
  // A subscribe or unsubscribe about to go out (bookkeeping of the asks and
  // the chain statistics).
  std::function<void(std::string_view id, const LiveSubscription&)> subscribing;
  std::function<void(std::string_view id)> unsubscribing;
  // A data message with rows of a subscription the loop keeps (not floored).
  std::function<void(std::string_view id, size_t rows)> data_rows;
  // A status message's "feed_lost" (present and not null).
  std::function<void(const boost::json::value& feed_lost)> feed_lost;
};

// Why a connection ends: 0 closed by the gateway, 2 failure or silence,
// 3 a new connection asked with a token held, 4 nothing wanted (or no token).
struct LiveEnd {
  uint16_t kind = 2;
  uint16_t code = 0;
  bool operator==(const LiveEnd&) const = default;
};

inline constexpr int64_t kFlushEveryMs = 500;
inline constexpr int64_t kSilenceMs = 15'000;
inline constexpr int64_t kIdleMs = 30'000;
inline constexpr size_t kTapeBatchRows = 300;
inline constexpr size_t kOtherBatchRows = 20'000;
inline constexpr double kFloorSlack = 0.005;

class LiveSession {
 public:
  LiveSession(LiveSinks sinks, int64_t now_ms);

  // The subscriptions wanted now (the application's table).
  void set_wanted(SubscriptionTable table) { wanted_ = std::move(table); }
  const SubscriptionTable& wanted() const { return wanted_; }
  // Forgets the core-feed ids sent so that they go out again (resume).
  void resend_core_feed();
  // Forgets one sent id so that it goes out again in the next turn.
  void forget_sent(std::string_view id);
  // Whether the id is wanted now.
  bool is_wanted(std::string_view id) const { return wanted_.find(id) != wanted_.end(); }

  // One turn before the read: unsubscribes and subscribes to send (in
  // order), or the end of the connection.
  std::vector<std::string> outgoing(int64_t now_ms);
  // After the read: a text or binary message, a ping/pong, or a close.
  void on_text(std::string_view text, int64_t now_ms);
  void on_other(int64_t now_ms) { last_message_ms_ = now_ms; }
  // Flushes due batches; the end when one is due (idle, silence).
  std::optional<LiveEnd> after_read(int64_t now_ms);

  bool hello_seen() const { return hello_seen_; }
  const std::vector<std::string>& sent() const { return sent_; }
  // Unsubscribes of floored streams, sent once (a failure is ignored).
  std::vector<std::string> take_floor_unsubscribes() { return std::exchange(pending_unsubs_, {}); }
  const GatewayLimits& limits() const { return limits_; }
  uint64_t hello_count() const { return hello_count_; }

 private:
  void on_rows(const boost::json::object& message, std::string_view ch, std::string_view id);
  void flush();

  LiveSinks sinks_;
  SubscriptionTable wanted_;
  std::vector<std::string> sent_;
  std::vector<std::string> floored_;
  std::vector<std::string> pending_unsubs_;
  bool hello_seen_ = false;
  GatewayLimits limits_;
  uint64_t hello_count_ = 0;
  int64_t last_message_ms_;
  std::optional<int64_t> idle_since_ms_;
  std::vector<FrameBatch> batches_;
  int64_t flushed_ms_;
};

}  // namespace kova::live
