#pragma once
// A scripted HTTP(S) server on 127.0.0.1 for tests: the stand-in for the
// platform's API, brokers and other outside services.
//
// It listens on an ephemeral port with its own thread (TLS is terminated by a
// TlsFront in front of it, on its own thread), answers each request
// from the routes the test set (default: 404), and records every request it
// receives. All member functions are thread-safe. Route handlers run on the
// server's thread and must not call back into the server's waiting functions.
// HTTP/1.1 keep-alive is honoured; requests on one connection are answered in
// order.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "testing/http_types.h"
#include "testing/test_ca.h"

namespace kova::testing {

struct HttpServerOptions {
  Transport transport = Transport::tls;
  // Required for TLS: usually TestCa::server().identity.
  TlsIdentity identity;
  // Larger request bodies are refused with 413 and the connection closed.
  uint64_t body_limit = 64ull << 20;
};

using ReplyHandler = std::function<Reply(const RecordedRequest&)>;
using RequestMatcher = std::function<bool(const RecordedRequest&)>;

class HttpServer {
 public:
  // Binds 127.0.0.1 on a port the system picks and starts serving. Fails when
  // the TLS identity does not load or the socket cannot be bound.
  static Result<HttpServer> start(HttpServerOptions options);

  HttpServer(HttpServer&&) noexcept;
  HttpServer& operator=(HttpServer&&) noexcept;
  // Stops: closes the listener and every connection (held and delayed
  // requests included) and joins the thread.
  ~HttpServer();

  uint16_t port() const;
  // "https://127.0.0.1:<port>" (or "http://..." without TLS).
  std::string base_url() const;
  // base_url() followed by `target`, which starts with '/'.
  std::string url(std::string_view target) const;

  // Routes. A method of "" or "*" matches every method; paths are compared
  // with the request target up to '?'. When several routes match, the one set
  // last wins, so a test can change an answer mid-way.
  void route(std::string method, std::string path, Reply reply);
  // Answers the matching requests with these replies in turn; the last one
  // then answers every later request.
  void route_in_turn(std::string method, std::string path, std::vector<Reply> replies);
  void route_prefix(std::string method, std::string path_prefix, Reply reply);
  void route_handler(std::string method, std::string path, ReplyHandler handler);
  void route_if(RequestMatcher matches, ReplyHandler handler);
  void clear_routes();
  // The answer when no route matches (a 404 with an empty body unless set).
  void set_default(Reply reply);

  // Every request received so far, in arrival order.
  std::vector<RecordedRequest> requests() const;
  size_t request_count() const;
  // The last request received; an empty record when none.
  RecordedRequest last_request() const;
  // Waits (without polling) until at least `count` requests have arrived;
  // false on time-out.
  bool wait_for_requests(size_t count, std::chrono::milliseconds timeout) const;
  void clear_requests();

  // Answers every request currently held (Reply::hold).
  void release_held();
  // Connections accepted so far. Over TLS a connection is counted as it
  // reaches the HTTP side, which may come after the client has already seen a
  // failed handshake.
  size_t connection_count() const;

  // Stops serving now; idempotent. The recorded requests stay readable.
  void stop();

 private:
  struct Impl;
  explicit HttpServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace kova::testing
