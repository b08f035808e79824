#pragma once
// A stand-in for the platform's live gateway on 127.0.0.1 (wss, the test CA),
// speaking the gateway protocol: a hello with the server run and limits on
// every connection; "sub" and "unsub" messages recorded; a core-feed
// subscription ("c" ids) answered with the synthetic day's prints as JSON
// tape messages or bin1 frames (explicit or compact dictionaries, deflated or
// not), from "from_n" on (resumed) or from the start (a snapshot); status
// messages with the replay clock and feed_lost; market-channel (0xB2) frames;
// a day-summary subscription ("d" ids) answered with the synthetic day's
// summary as one MDY1 frame; close codes and refused upgrades.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "testing/gateway_frames.h"
#include "testing/synthetic_day.h"
#include "testing/test_ca.h"
#include "testing/ws_server.h"

namespace kova::testing {

struct FakeGatewayOptions {
  std::string run = "run-1";
  uint32_t subs_limit = 40;
  double wildcard_min_premium = 0;
  bool full_tape = true;
  TapeWireFormat format = TapeWireFormat::bin_compact;
  bool deflate = false;
  size_t rows_per_frame = 500;
  // Answer a core-feed subscription at once with the whole day (from its
  // from_n). Off: the test plays frames itself with play().
  bool auto_play = true;
  // Greet every connection with the hello (off: the test sends it).
  bool send_hello = true;
  // The hello's "limits" as raw JSON in place of the three fields above.
  std::optional<std::string> limits_json;
  // Plays a core-feed subscription only up to this row number (a drop
  // mid-day); a subscribe carrying from_n plays the rest.
  std::optional<uint64_t> first_play_until_n;
  // Answer a day-summary subscription with one MDY1 frame of the synthetic
  // day's prints up to `day_summary_until_n` (all when none), built by the
  // hello's run; "which":"previous" is carried into the header.
  bool serve_day_summary = false;
  std::optional<uint64_t> day_summary_until_n;
};

// A pushed document frame: "MPU1", the header length (big-endian u32), the
// header {"id","key","t","v"} and the raw-deflated document.
std::string mpu1_frame(const std::string& id, const std::string& key, uint64_t v, int64_t t,
                       const std::string& document_json);
std::string mpu1_frame_raw(const std::string& header_json, const std::vector<uint8_t>& inflated_body);
// One expiry part of a chain book (its inflated bytes).
struct BookPartBytes {
  std::string expiry;
  std::string bytes;
};
// A chain book frame: "MCB1", the header length, the header ("id", "key",
// "v", "full", "list", "parts" with "expiry", "n", "z") and the deflated parts.
std::string mcb1_frame(const std::string& id, const std::string& key, uint64_t v, bool full,
                       const std::vector<std::string>& list, const std::vector<BookPartBytes>& parts);
// {"ch":"push","id","key",...} messages: a document, "same" or an error.
std::string push_document_text(const std::string& id, const std::string& key, uint64_t v, int64_t t,
                               const std::string& document_json);
std::string push_same_text(const std::string& id, const std::string& key, int64_t t);
std::string push_error_text(const std::string& id, const std::string& key, const std::string& error, int status);
// {"ch":"error","code","id"}: the gateway refusing a subscription.
std::string error_text(const std::string& id, const std::string& code);
// A data message of rows, with "min_premium" when given.
std::string rows_text(const std::string& id, const std::string& ch, const std::string& rows_json,
                      std::optional<double> min_premium = {});

// One "sub" or "unsub" a client sent.
struct GatewayRequest {
  uint64_t connection = 0;
  std::string op;  // "sub" or "unsub"
  std::string id;
  std::string ch;
  std::optional<uint64_t> from_n;
  std::string text;  // the message as sent
};

class FakeGateway {
 public:
  static Result<FakeGateway> start(const TlsIdentity& identity, std::shared_ptr<const SyntheticDay> day,
                                   FakeGatewayOptions options = {});
  FakeGateway(FakeGateway&&) noexcept;
  FakeGateway& operator=(FakeGateway&&) noexcept;
  ~FakeGateway();

  // "wss://127.0.0.1:<port>/api/live/stream".
  std::string url() const;
  WsServer& server();

  std::vector<GatewayRequest> requests() const;
  bool wait_for_requests(size_t count, std::chrono::milliseconds timeout) const;

  // The frames a core-feed subscription gets from `from_n` on, in order.
  std::vector<WsFrame> tape_frames(const std::string& sub_id, std::optional<uint64_t> from_n) const;
  // Sends them on the newest connection.
  size_t play(const std::string& sub_id, std::optional<uint64_t> from_n);

  // The MDY1 frame a day-summary subscription gets ("which" empty or "previous").
  std::vector<uint8_t> day_summary_frame(const std::string& sub_id, const std::string& which = "") const;

  // {"ch":"status","feed":"up"|"lost",...,"replay":{"at":..,"speed":..},"feed_lost":..}
  bool send_status(bool feed_up, std::optional<int64_t> replay_at_ms, int64_t speed,
                   std::optional<uint64_t> feed_lost, std::optional<int64_t> last_print_age_ms = {});
  bool send_market_frame(uint8_t kind, uint8_t flags, const std::string& key, const std::vector<uint8_t>& body);
  bool close(uint16_t code);
  bool send_text(std::string text);
  bool send_binary(std::string bytes);
  std::string hello_text() const;
  void refuse_upgrades(int status);
  void accept_upgrades();
  void set_run(std::string run);

 private:
  struct Impl;
  explicit FakeGateway(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace kova::testing
