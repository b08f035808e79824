#pragma once
// A scripted WebSocket server (wss or ws) on 127.0.0.1 for tests: the stand-in
// for the live gateway and the brokers' streams.
//
// It accepts upgrades on one path (other paths get 404), records each upgrade
// request, every message and ping a client sends and how each connection
// ended, and lets the test send text and binary frames, pings, a close with a
// code and reason, or drop the TCP connection. A script can answer each
// connection's opening and each received message. All member functions are
// thread-safe; script functions run on the server's thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "testing/http_types.h"
#include "testing/test_ca.h"

namespace kova::testing {

enum class WsKind { text, binary };

struct WsFrame {
  WsKind kind = WsKind::text;
  std::string data;
  static WsFrame text(std::string data) { return {WsKind::text, std::move(data)}; }
  static WsFrame binary(std::string data) { return {WsKind::binary, std::move(data)}; }
  bool operator==(const WsFrame&) const = default;
};

// A message a client sent.
struct WsMessage {
  uint64_t connection = 0;  // counted from 1 in order of accepted upgrades
  WsKind kind = WsKind::text;
  std::string data;
};

// One accepted WebSocket connection and how it stands.
struct WsConnection {
  uint64_t id = 0;
  RecordedRequest upgrade;
  bool open = true;
  // The close frame the client sent, when it sent one.
  std::optional<uint16_t> client_close_code;
  std::string client_close_reason;
  size_t pings_received = 0;
  std::vector<std::string> ping_payloads;
};

struct WsServerOptions {
  Transport transport = Transport::tls;
  TlsIdentity identity;  // required for TLS
  // The path upgrades are accepted on; the query is not compared.
  std::string path = "/";
  // The largest message the server reads (the default is the gateway's own).
  uint64_t message_limit = 256ull << 20;
};

// The answer to an upgrade request: nullopt accepts it, a Reply refuses it
// with that HTTP answer (or closes, Reply::close_connection()).
using UpgradeGate = std::function<std::optional<Reply>(const RecordedRequest&)>;
// Frames to send on the connection in answer to a received message.
using MessageScript = std::function<std::vector<WsFrame>(const WsMessage&)>;

class WsServer {
 public:
  static Result<WsServer> start(WsServerOptions options);

  WsServer(WsServer&&) noexcept;
  WsServer& operator=(WsServer&&) noexcept;
  ~WsServer();  // stops as stop() does

  uint16_t port() const;
  // "wss://127.0.0.1:<port><path>" (or "ws://..." without TLS).
  std::string url() const;

  // Scripts; each applies to upgrades and messages that arrive after it.
  void on_connect_send(std::vector<WsFrame> frames);
  void on_message(MessageScript script);
  void set_upgrade_gate(UpgradeGate gate);
  // Refuses every upgrade with this answer (e.g. Reply::text(401, "")).
  void refuse_upgrades(Reply reply);
  void accept_upgrades();

  // What arrived. Upgrade requests include refused ones (each with connection
  // 0; an accepted one is also in connections() with its id).
  std::vector<RecordedRequest> upgrade_requests() const;
  std::vector<WsConnection> connections() const;
  size_t connection_count() const;
  std::vector<WsMessage> messages() const;
  // Waits (without polling) for the counts to be reached; false on time-out.
  bool wait_for_upgrade_requests(size_t count, std::chrono::milliseconds timeout) const;
  bool wait_for_connections(size_t count, std::chrono::milliseconds timeout) const;
  bool wait_for_messages(size_t count, std::chrono::milliseconds timeout) const;
  // Waits until the connection has ended (closed by either side or dropped).
  bool wait_for_closed(uint64_t connection, std::chrono::milliseconds timeout) const;
  // Waits until the connection has received that many pings.
  bool wait_for_pings(uint64_t connection, size_t count, std::chrono::milliseconds timeout) const;

  // Acting on a connection: 0 means the newest. Frames are sent in the order
  // asked. False when the connection does not exist or has ended.
  bool send(WsFrame frame, uint64_t connection = 0);
  bool send_text(std::string data, uint64_t connection = 0);
  bool send_binary(std::string data, uint64_t connection = 0);
  bool ping(std::string payload = {}, uint64_t connection = 0);
  // Sends a close frame with this code and reason after the frames already
  // asked for, then waits for the client's close.
  bool close(uint16_t code, std::string reason = {}, uint64_t connection = 0);
  // Drops the TCP connection at once, without a close frame.
  bool drop(uint64_t connection = 0);

  // Stops serving now; idempotent. Connections are dropped; records stay.
  void stop();

 private:
  struct Impl;
  explicit WsServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace kova::testing
