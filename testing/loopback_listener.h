#pragma once
// Private to the local test servers' own .cpp files (http_server.cpp,
// ws_server.cpp, tls_front.cpp), which already build Asio: nothing else may
// include it. It holds what the three share: one io_context with one acceptor
// on 127.0.0.1 and one thread running it, the TLS front put before a plain
// server, and the copying of a received HTTP request into a RecordedRequest.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/error.h"
#include "testing/http_types.h"
#include "testing/test_ca.h"
#include "testing/tls_front.h"

namespace kova::testing::loopback_detail {

namespace net = boost::asio;
using tcp = boost::asio::ip::tcp;
using boost::system::error_code;

inline tcp::endpoint loopback_endpoint(uint16_t port) {
  return {net::ip::make_address_v4("127.0.0.1"), port};
}

// A listening socket on an ephemeral port of 127.0.0.1 served by its own
// thread. The owner opens it, sets up what needs the port, then runs it.
// Not movable: the accept loop and the thread refer to it.
class LoopbackListener {
 public:
  using AcceptHandler = std::function<void(tcp::socket)>;

  LoopbackListener() = default;
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;
  ~LoopbackListener() { stop(); }

  // Binds and listens; fails when the socket cannot be bound.
  Result<void> open() {
    io_ = std::make_unique<net::io_context>(1);
    acceptor_ = std::make_unique<tcp::acceptor>(*io_);
    error_code ec;
    const tcp::endpoint endpoint = loopback_endpoint(0);
    acceptor_->open(endpoint.protocol(), ec);
    if (!ec) acceptor_->bind(endpoint, ec);
    if (!ec) acceptor_->listen(net::socket_base::max_listen_connections, ec);
    if (ec) return fail("the test server cannot listen: " + ec.message(), ErrorKind::network);
    port_ = acceptor_->local_endpoint().port();
    return {};
  }

  uint16_t port() const { return port_; }
  net::io_context& io() { return *io_; }

  // Hands every accepted socket to `on_accept` on the server thread, which
  // starts here.
  void run(AcceptHandler on_accept) {
    on_accept_ = std::move(on_accept);
    accept_next();
    thread_ = std::thread([io = io_.get()] {
      try {
        io->run();
      } catch (const std::exception&) {
        // A failing server ends its thread; the test sees its client fail.
      }
    });
  }

  // Stops the thread. Destroying the context destroys the pending operations
  // and with them every session, which closes their sockets. Idempotent.
  void stop() {
    if (io_) io_->stop();
    if (thread_.joinable()) thread_.join();
    acceptor_.reset();
    io_.reset();
  }

 private:
  void accept_next() {
    acceptor_->async_accept([this](error_code ec, tcp::socket socket) {
      if (ec) return;  // the acceptor was closed
      on_accept_(std::move(socket));
      accept_next();
    });
  }

  std::unique_ptr<net::io_context> io_;
  std::unique_ptr<tcp::acceptor> acceptor_;
  AcceptHandler on_accept_;
  uint16_t port_ = 0;
  std::thread thread_;
};

// Opens `listener` and, for Transport::tls, starts a TlsFront relaying to it.
// Returns the port clients should use: the front's, or the listener's own.
inline Result<uint16_t> listen_behind_front(LoopbackListener& listener, Transport transport,
                                            const TlsIdentity& identity,
                                            std::optional<TlsFront>& front) {
  if (auto opened = listener.open(); !opened) return tl::unexpected(opened.error());
  if (transport != Transport::tls) return listener.port();
  auto started = TlsFront::start(identity, listener.port());
  if (!started) return tl::unexpected(started.error());
  front.emplace(std::move(*started));
  return front->port();
}

// "<scheme>://127.0.0.1:<port>".
inline std::string loopback_url(std::string_view scheme, uint16_t port) {
  return std::string(scheme) + "://127.0.0.1:" + std::to_string(port);
}

inline bool has_header(const Headers& headers, std::string_view name) {
  for (const Header& h : headers)
    if (header_name_equals(h.name, name)) return true;
  return false;
}

// Copies a parsed Beast request (any string-bodied http::request) as it
// arrived; the connection number is left to the caller.
template <class Request>
RecordedRequest recorded_request_of(const Request& msg) {
  RecordedRequest req;
  req.method = std::string(msg.method_string());
  req.target = std::string(msg.target());
  req.version =
      "HTTP/" + std::to_string(msg.version() / 10) + "." + std::to_string(msg.version() % 10);
  for (const auto& field : msg)
    req.headers.push_back({std::string(field.name_string()), std::string(field.value())});
  req.body = msg.body();
  return req;
}

}  // namespace kova::testing::loopback_detail
