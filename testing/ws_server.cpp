// The scripted WebSocket server. It speaks plain ws; for wss a TlsFront relays
// to it. Beast's WebSocket code is heavy to compile (twice as heavy again over
// TLS), so this file holds it alone; it shares with the HTTP server only the
// header-only loopback_listener.h.
#include "testing/ws_server.h"

#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <type_traits>

#include "testing/loopback_listener.h"

namespace kova::testing {

namespace ws_server_detail {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;
using boost::system::error_code;

class SessionBase;

// What the test thread and the server thread share; guarded by `mu`.
struct SharedState {
  mutable std::mutex mu;
  mutable std::condition_variable changed;
  std::string path;
  uint64_t message_limit = 0;
  std::vector<WsFrame> on_connect;
  MessageScript on_message;
  UpgradeGate gate;
  std::vector<RecordedRequest> upgrades;
  std::vector<WsConnection> connections;  // connection id N sits at N - 1
  std::map<uint64_t, std::weak_ptr<SessionBase>> live;
  std::vector<WsMessage> messages;

  // The connection a test names (0: the newest), or null when there is none
  // such. Call with `mu` held.
  const WsConnection* named(uint64_t connection) const {
    const uint64_t id = connection == 0 ? connections.size() : connection;
    return id != 0 && id <= connections.size() ? &connections[id - 1] : nullptr;
  }

  // Waits (without polling) until `done` holds, which is tested with `mu` held.
  template <class Done>
  bool wait_until(std::chrono::milliseconds timeout, Done done) const {
    std::unique_lock lock(mu);
    return changed.wait_for(lock, timeout, done);
  }
};

struct Outgoing {
  enum class Op { frame, ping, close, drop };
  Op op = Op::frame;
  WsKind kind = WsKind::text;
  std::string data;
  uint16_t code = 0;
};

// How a connection ends: in order (FIN) or by a reset.
enum class WsEnding { orderly, abortive };

class SessionBase {
 public:
  virtual ~SessionBase() = default;
  virtual void enqueue(Outgoing out) = 0;
};

// Limits of control frame payloads: 125 bytes, 123 for a close reason.
std::string clip(std::string text, size_t limit) {
  if (text.size() > limit) text.resize(limit);
  return text;
}

class WsSession : public SessionBase, public std::enable_shared_from_this<WsSession> {
 public:
  WsSession(tcp::socket socket, std::shared_ptr<SharedState> shared)
      : ws_(std::move(socket)), shared_(std::move(shared)) {}

  void run() { read_upgrade(); }

  void enqueue(Outgoing out) override {
    if (ended_) return;
    if (out.op == Outgoing::Op::drop) return drop_now(WsEnding::abortive);
    queue_.push_back(std::move(out));
    write_next();
  }

 private:
  void read_upgrade() {
    parser_.emplace();
    parser_->header_limit(1u << 20);
    parser_->body_limit(1u << 20);
    http::async_read(ws_.next_layer(), buffer_, *parser_,
                     [self = this->shared_from_this()](error_code ec, size_t) {
                       if (ec) return self->drop_now();
                       self->on_upgrade();
                     });
  }

  void on_upgrade() {
    const auto& msg = parser_->get();
    RecordedRequest req = loopback_detail::recorded_request_of(msg);
    UpgradeGate gate;
    std::string path;
    {
      std::lock_guard lock(shared_->mu);
      shared_->upgrades.push_back(req);
      gate = shared_->gate;
      path = shared_->path;
    }
    shared_->changed.notify_all();

    std::optional<Reply> refusal;
    if (req.path() != path) {
      refusal = Reply::text(404, "no WebSocket here");
    } else if (!websocket::is_upgrade(msg)) {
      refusal = Reply::text(426, "a WebSocket upgrade is expected");
    } else if (gate) {
      try {
        refusal = gate(req);
      } catch (const std::exception& e) {
        refusal = Reply::text(500, std::string("upgrade gate threw: ") + e.what());
      }
    }
    if (refusal) return refuse(std::move(*refusal));

    upgrade_ = std::move(req);
    ws_.read_message_max(shared_->message_limit);
    ws_.control_callback([this](websocket::frame_type kind, beast::string_view payload) {
      if (kind != websocket::frame_type::ping) return;
      {
        std::lock_guard lock(shared_->mu);
        WsConnection& c = shared_->connections[id_ - 1];
        ++c.pings_received;
        c.ping_payloads.emplace_back(payload.data(), payload.size());
      }
      shared_->changed.notify_all();
    });
    request_ = parser_->release();
    ws_.async_accept(request_, [self = this->shared_from_this()](error_code ec) {
      if (ec) return self->drop_now();
      self->on_open();
    });
  }

  void refuse(Reply reply) {
    if (reply.action != Reply::Action::answer) return drop_now();
    response_.emplace();
    response_->result(static_cast<unsigned>(reply.status));
    response_->version(11);
    for (const Header& h : reply.headers) response_->insert(h.name, h.value);
    if (!loopback_detail::has_header(reply.headers, "Content-Length"))
      response_->set(http::field::content_length, std::to_string(reply.body.size()));
    response_->set(http::field::connection, "close");
    response_->body() = std::move(reply.body);
    http::async_write(ws_.next_layer(), *response_,
                      [self = this->shared_from_this()](error_code, size_t) { self->drop_now(); });
  }

  void on_open() {
    std::vector<WsFrame> greeting;
    {
      std::lock_guard lock(shared_->mu);
      id_ = shared_->connections.size() + 1;
      upgrade_.connection = id_;
      shared_->connections.push_back(WsConnection{id_, upgrade_, true, std::nullopt, {}, 0, {}});
      shared_->live[id_] = this->weak_from_this();
      greeting = shared_->on_connect;
    }
    for (WsFrame& f : greeting)
      queue_.push_back({Outgoing::Op::frame, f.kind, std::move(f.data), 0});
    shared_->changed.notify_all();
    write_next();
    read_message();
  }

  void read_message() {
    ws_.async_read(read_buffer_, [self = this->shared_from_this()](error_code ec, size_t) {
      self->on_message(ec);
    });
  }

  void on_message(error_code ec) {
    if (ec) return end(ec);
    WsMessage m{id_, ws_.got_text() ? WsKind::text : WsKind::binary,
                beast::buffers_to_string(read_buffer_.data())};
    read_buffer_.consume(read_buffer_.size());
    MessageScript script;
    {
      std::lock_guard lock(shared_->mu);
      shared_->messages.push_back(m);
      script = shared_->on_message;
    }
    shared_->changed.notify_all();
    if (script) {
      std::vector<WsFrame> answer;
      try {
        answer = script(m);
      } catch (const std::exception&) {
        answer.clear();
      }
      for (WsFrame& f : answer)
        queue_.push_back({Outgoing::Op::frame, f.kind, std::move(f.data), 0});
      write_next();
    }
    read_message();
  }

  void write_next() {
    if (writing_ || ended_ || queue_.empty()) return;
    writing_ = true;
    current_ = std::move(queue_.front());
    queue_.pop_front();
    auto done = [self = this->shared_from_this()](error_code ec, size_t = 0) {
      self->writing_ = false;
      if (ec) return;  // the pending read reports how the connection ended
      self->write_next();
    };
    switch (current_.op) {
      case Outgoing::Op::frame:
        ws_.text(current_.kind == WsKind::text);
        ws_.async_write(net::buffer(current_.data), done);
        return;
      case Outgoing::Op::ping:
        ws_.async_ping(websocket::ping_data(clip(current_.data, 125)),
                       [done](error_code ec) { done(ec); });
        return;
      case Outgoing::Op::close:
        ws_.async_close(websocket::close_reason(static_cast<websocket::close_code>(current_.code),
                                                clip(current_.data, 123)),
                        [done](error_code ec) { done(ec); });
        return;
      case Outgoing::Op::drop:
        return;
    }
  }

  // The read loop ended: the client closed, the close we sent was answered,
  // or the transport failed.
  void end(error_code ec, WsEnding how = WsEnding::orderly) {
    if (ended_) return;
    ended_ = true;
    {
      std::lock_guard lock(shared_->mu);
      WsConnection& c = shared_->connections[id_ - 1];
      c.open = false;
      const websocket::close_reason& why = ws_.reason();
      if (ec == websocket::error::closed && why.code != websocket::close_code::none) {
        c.client_close_code = static_cast<uint16_t>(why.code);
        c.client_close_reason = std::string(why.reason.data(), why.reason.size());
      }
    }
    shared_->changed.notify_all();
    close_socket(how);
  }

  void drop_now(WsEnding how = WsEnding::orderly) {
    if (id_ != 0) {
      end(net::error::connection_aborted, how);
    } else {
      ended_ = true;
      close_socket(how);
    }
  }

  // An abortive end resets the connection (no FIN), so that a TLS front ends
  // the client's connection without close_notify too.
  void close_socket(WsEnding how) {
    error_code ignored;
    auto& socket = beast::get_lowest_layer(ws_).socket();
    if (how == WsEnding::abortive) {
      socket.set_option(net::socket_base::linger(true, 0), ignored);
    } else {
      socket.shutdown(tcp::socket::shutdown_both, ignored);
    }
    socket.close(ignored);
  }

  websocket::stream<beast::tcp_stream> ws_;
  std::shared_ptr<SharedState> shared_;
  uint64_t id_ = 0;
  beast::flat_buffer buffer_;
  beast::flat_buffer read_buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::optional<http::response<http::string_body>> response_;
  http::request<http::string_body> request_;  // the upgrade, kept for the accept
  RecordedRequest upgrade_;
  std::deque<Outgoing> queue_;
  Outgoing current_;
  bool writing_ = false;
  bool ended_ = false;
};

}  // namespace ws_server_detail

struct WsServer::Impl {
  std::shared_ptr<ws_server_detail::SharedState> shared =
      std::make_shared<ws_server_detail::SharedState>();
  Transport transport = Transport::tls;
  uint16_t port = 0;
  std::optional<TlsFront> front;  // present for wss
  loopback_detail::LoopbackListener listener;
  bool stopped = false;

  // Hands an action to a live connection on the server thread.
  bool act(uint64_t connection, ws_server_detail::Outgoing out) {
    if (stopped) return false;
    std::weak_ptr<ws_server_detail::SessionBase> target;
    {
      std::lock_guard lock(shared->mu);
      const WsConnection* c = shared->named(connection);
      if (!c || !c->open) return false;
      target = shared->live[c->id];
    }
    ws_server_detail::net::post(listener.io(), [target, out = std::move(out)]() mutable {
      if (auto s = target.lock()) s->enqueue(std::move(out));
    });
    return true;
  }

  void stop() {
    if (stopped) return;
    stopped = true;
    if (front) front->stop();
    listener.stop();
    std::lock_guard lock(shared->mu);
    for (WsConnection& c : shared->connections) c.open = false;
    shared->live.clear();
    shared->changed.notify_all();
  }
  ~Impl() { stop(); }
};

WsServer::WsServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Impl stops as it is destroyed, so moving over a running one stops it.
WsServer::WsServer(WsServer&&) noexcept = default;
WsServer& WsServer::operator=(WsServer&&) noexcept = default;
WsServer::~WsServer() = default;

Result<WsServer> WsServer::start(WsServerOptions options) {
  auto impl = std::make_unique<Impl>();
  impl->transport = options.transport;
  impl->shared->path = options.path.empty() ? "/" : options.path;
  impl->shared->message_limit = options.message_limit;
  auto port = loopback_detail::listen_behind_front(impl->listener, options.transport,
                                                   options.identity, impl->front);
  if (!port) return tl::unexpected(port.error());
  impl->port = *port;
  auto shared = impl->shared;
  impl->listener.run([shared](ws_server_detail::tcp::socket socket) {
    std::make_shared<ws_server_detail::WsSession>(std::move(socket), shared)->run();
  });
  return WsServer(std::move(impl));
}

uint16_t WsServer::port() const { return impl_->port; }

std::string WsServer::url() const {
  return loopback_detail::loopback_url(impl_->transport == Transport::tls ? "wss" : "ws",
                                       impl_->port) +
         impl_->shared->path;
}

void WsServer::on_connect_send(std::vector<WsFrame> frames) {
  std::lock_guard lock(impl_->shared->mu);
  impl_->shared->on_connect = std::move(frames);
}

void WsServer::on_message(MessageScript script) {
  std::lock_guard lock(impl_->shared->mu);
  impl_->shared->on_message = std::move(script);
}

void WsServer::set_upgrade_gate(UpgradeGate gate) {
  std::lock_guard lock(impl_->shared->mu);
  impl_->shared->gate = std::move(gate);
}

void WsServer::refuse_upgrades(Reply reply) {
  set_upgrade_gate([reply](const RecordedRequest&) -> std::optional<Reply> { return reply; });
}

void WsServer::accept_upgrades() { set_upgrade_gate(nullptr); }

std::vector<RecordedRequest> WsServer::upgrade_requests() const {
  std::lock_guard lock(impl_->shared->mu);
  return impl_->shared->upgrades;
}

std::vector<WsConnection> WsServer::connections() const {
  std::lock_guard lock(impl_->shared->mu);
  return impl_->shared->connections;
}

size_t WsServer::connection_count() const {
  std::lock_guard lock(impl_->shared->mu);
  return impl_->shared->connections.size();
}

std::vector<WsMessage> WsServer::messages() const {
  std::lock_guard lock(impl_->shared->mu);
  return impl_->shared->messages;
}

bool WsServer::wait_for_upgrade_requests(size_t count, std::chrono::milliseconds timeout) const {
  const auto& shared = *impl_->shared;
  return shared.wait_until(timeout, [&] { return shared.upgrades.size() >= count; });
}

bool WsServer::wait_for_connections(size_t count, std::chrono::milliseconds timeout) const {
  const auto& shared = *impl_->shared;
  return shared.wait_until(timeout, [&] { return shared.connections.size() >= count; });
}

bool WsServer::wait_for_messages(size_t count, std::chrono::milliseconds timeout) const {
  const auto& shared = *impl_->shared;
  return shared.wait_until(timeout, [&] { return shared.messages.size() >= count; });
}

bool WsServer::wait_for_closed(uint64_t connection, std::chrono::milliseconds timeout) const {
  const auto& shared = *impl_->shared;
  return shared.wait_until(timeout, [&] {
    const WsConnection* c = shared.named(connection);
    return c && !c->open;
  });
}

bool WsServer::wait_for_pings(uint64_t connection, size_t count,
                              std::chrono::milliseconds timeout) const {
  const auto& shared = *impl_->shared;
  return shared.wait_until(timeout, [&] {
    const WsConnection* c = shared.named(connection);
    return c && c->pings_received >= count;
  });
}

bool WsServer::send(WsFrame frame, uint64_t connection) {
  using ws_server_detail::Outgoing;
  return impl_->act(connection,
                    Outgoing{Outgoing::Op::frame, frame.kind, std::move(frame.data), 0});
}

bool WsServer::send_text(std::string data, uint64_t connection) {
  return send(WsFrame::text(std::move(data)), connection);
}

bool WsServer::send_binary(std::string data, uint64_t connection) {
  return send(WsFrame::binary(std::move(data)), connection);
}

bool WsServer::ping(std::string payload, uint64_t connection) {
  using ws_server_detail::Outgoing;
  return impl_->act(connection, Outgoing{Outgoing::Op::ping, WsKind::text, std::move(payload), 0});
}

bool WsServer::close(uint16_t code, std::string reason, uint64_t connection) {
  using ws_server_detail::Outgoing;
  return impl_->act(connection,
                    Outgoing{Outgoing::Op::close, WsKind::text, std::move(reason), code});
}

bool WsServer::drop(uint64_t connection) {
  using ws_server_detail::Outgoing;
  return impl_->act(connection, Outgoing{Outgoing::Op::drop, WsKind::text, {}, 0});
}

void WsServer::stop() { impl_->stop(); }

}  // namespace kova::testing
