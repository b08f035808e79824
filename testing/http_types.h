#pragma once
// Plain records shared by the local test servers: what a server received and
// how a test scripts it to answer.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kova::testing {

// Whether a local server speaks TLS (https/wss, the default) or plain TCP
// (http/ws, for loopback-only peers).
enum class Transport { tls, plain };

struct Header {
  std::string name;
  std::string value;
  bool operator==(const Header&) const = default;
};
using Headers = std::vector<Header>;

// One HTTP request exactly as it arrived: header names keep their case and
// order, repeated headers stay repeated, the body is the bytes received
// (chunked bodies de-chunked).
struct RecordedRequest {
  uint64_t connection = 0;  // which accepted connection, counted from 1
  std::string method;       // "GET", as sent
  std::string target;       // path and query, as sent
  std::string version;      // "HTTP/1.1"
  Headers headers;
  std::string body;

  std::string_view path() const;   // the target up to '?'
  std::string_view query() const;  // after '?', empty when none
  // The first header of that name (compared without case), if any.
  std::optional<std::string> header(std::string_view name) const;
  // Every value of the headers of that name, in order.
  std::vector<std::string> header_values(std::string_view name) const;
};

// How a scripted server answers one request.
struct Reply {
  enum class Action {
    answer,  // status, headers and body
    close,   // close the connection without answering
    raw,     // write `body` as raw bytes (no status line added), then close
  };

  Action action = Action::answer;
  int status = 200;
  // Sent in this order. Content-Length is added unless given here or the
  // body goes in chunks; a "Connection: close" header closes after answering.
  Headers headers;
  std::string body;
  // When not empty the body is sent with chunked transfer coding, one chunk
  // per entry, and `body` is ignored.
  std::vector<std::string> chunks;
  // Wait this long before answering (or closing).
  std::chrono::milliseconds delay{0};
  // Do not answer until the test calls release_held() or the server stops
  // (a stopping server closes the connection instead).
  bool hold = false;

  static Reply text(int status, std::string body, std::string content_type = "text/plain");
  static Reply json(int status, std::string body);
  static Reply empty(int status);
  static Reply close_connection();
  static Reply raw_bytes(std::string bytes);

  Reply& with_header(std::string name, std::string value);
  Reply& after(std::chrono::milliseconds wait);
  Reply& held();
};

// Compares header names the HTTP way (ASCII, without case).
bool header_name_equals(std::string_view a, std::string_view b);

}  // namespace kova::testing
