#pragma once
// A WebSocket client over TLS for the live gateway. Verification is always
// on: the chain against the system's authorities plus an optional extra CA
// file, the host name (or IP address) of the URL, and SNI for host names.
// The token travels only in the Authorization header of the upgrade.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "platform/error.h"

namespace kova::live {

struct WsUrl {
  std::string host;
  uint16_t port = 443;
  std::string target;  // path and query
};

// A "wss://host[:port]/path" address; anything else (ws://, user info, no
// host) is refused.
Result<WsUrl> parse_wss_url(std::string_view url);

// The gateway address setting (KOVA_TERMINAL_GATEWAY_URL): a wss address whose
// path is /api/live/stream.
inline constexpr std::string_view kGatewayUrlSetting = "KOVA_TERMINAL_GATEWAY_URL";
Result<WsUrl> parse_gateway_url(std::string_view url);

struct WsConnectOptions {
  WsUrl url;
  std::string token;  // sent as "Authorization: Bearer <token>"
  std::string user_agent = "Kova-Terminal/0.12.6";
  std::string ca_file;  // extra authorities (PEM); empty = system ones only
  std::chrono::milliseconds connect_timeout{10'000};
  std::chrono::milliseconds io_timeout{10'000};
  uint64_t message_limit = 268'435'456;
};

// Why an attempt failed: kind 1 the upgrade was answered with `status`; kind 2
// anything else (no address, no connection, bad header, TLS or protocol).
struct WsConnectFailure {
  uint16_t kind = 2;
  uint16_t status = 0;
  std::string text;  // never holds the token
};

// What a read gives.
struct WsRead {
  enum class Kind : uint8_t { text, binary, timeout, closed, failed };
  Kind kind = Kind::failed;
  std::string data;
  uint16_t close_code = 0;  // closed: the peer's close code (1005 when none)
};

class WsConnection {
 public:
  virtual ~WsConnection() = default;
  // Waits at most `timeout` for the next message; the pending read carries on
  // into the next call after a timeout.
  virtual WsRead read_for(std::chrono::milliseconds timeout) = 0;
  virtual Result<void> send_text(std::string_view text) = 0;
  // Sends a close frame and waits briefly for the peer's.
  virtual void close(uint16_t code) = 0;
  // From any thread: ends the connection; the reader sees `failed`.
  virtual void interrupt() = 0;
  // Pings and pongs seen so far (they never reach `read_for`).
  virtual uint64_t control_frames() const { return 0; }
};

// True when a header value holds a control character (below 0x20 other than
// tab, or 0x7f).
bool header_has_control(std::string_view value);

tl::expected<std::unique_ptr<WsConnection>, WsConnectFailure> ws_connect(const WsConnectOptions& options);

}  // namespace kova::live
