// The scripted HTTP server. It speaks plain HTTP; for https a TlsFront relays
// to it. Beast is heavy to compile, so this file holds the HTTP side alone; it
// shares with the WebSocket server only the header-only loopback_listener.h.
#include "testing/http_server.h"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <type_traits>

#include "testing/loopback_listener.h"

namespace kova::testing {

namespace http_server_detail {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;
using boost::system::error_code;

enum class PathMatch { exact, prefix, matcher };

struct RouteEntry {
  std::string method;  // "" matches every method
  std::string path;
  PathMatch match = PathMatch::exact;
  RequestMatcher matcher;
  // A fixed list answered in turn, or a handler when the list is empty.
  std::vector<Reply> replies;
  size_t next = 0;
  ReplyHandler handler;
};

// What the test thread and the server thread share; guarded by `mu`.
struct SharedState {
  mutable std::mutex mu;
  mutable std::condition_variable changed;
  std::vector<RouteEntry> routes;
  Reply fallback = Reply::empty(404);
  std::vector<RecordedRequest> requests;
  size_t connections = 0;
  uint64_t body_limit = 0;
};

bool method_matches(const std::string& route_method, const std::string& method) {
  return route_method.empty() || route_method == "*" || route_method == method;
}

bool route_matches(const RouteEntry& r, const RecordedRequest& req) {
  if (!method_matches(r.method, req.method)) return false;
  switch (r.match) {
    case PathMatch::exact:
      return req.path() == r.path;
    case PathMatch::prefix:
      return req.path().substr(0, r.path.size()) == r.path;
    case PathMatch::matcher:
      return r.matcher(req);
  }
  return false;
}

// Picks the answer for a request: the newest matching route, else the default.
// The handler runs outside the lock: it is the test's own code.
Reply choose_reply(SharedState& shared, const RecordedRequest& req) {
  ReplyHandler handler;
  {
    std::lock_guard lock(shared.mu);
    RouteEntry* found = nullptr;
    for (auto it = shared.routes.rbegin(); it != shared.routes.rend(); ++it) {
      bool hit = false;
      try {
        hit = route_matches(*it, req);
      } catch (const std::exception&) {
        hit = false;
      }
      if (hit) {
        found = &*it;
        break;
      }
    }
    if (!found) return shared.fallback;
    if (!found->replies.empty()) {
      const size_t i = std::min(found->next, found->replies.size() - 1);
      if (found->next < found->replies.size()) ++found->next;
      return found->replies[i];
    }
    handler = found->handler;
  }
  try {
    return handler(req);
  } catch (const std::exception& e) {
    return Reply::text(500, std::string("route handler threw: ") + e.what());
  } catch (...) {
    return Reply::text(500, "route handler threw");
  }
}

using loopback_detail::has_header;

bool asks_to_close(const Headers& headers) {
  for (const Header& h : headers)
    if (header_name_equals(h.name, "Connection") && header_name_equals(h.value, "close"))
      return true;
  return false;
}

class SessionBase {
 public:
  virtual ~SessionBase() = default;
  virtual void release_hold() = 0;
};

class Session : public SessionBase, public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, std::shared_ptr<SharedState> shared, uint64_t id)
      : timer_(socket.get_executor()),
        stream_(std::move(socket)),
        shared_(std::move(shared)),
        id_(id) {}

  void run() { read_request(); }

  void release_hold() override {
    if (holding_) timer_.cancel();
  }

 private:
  void read_request() {
    parser_.emplace();
    parser_->body_limit(shared_->body_limit);
    parser_->header_limit(1u << 20);
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = this->shared_from_this()](error_code ec, size_t) { self->on_header(ec); });
  }

  // A client that asks to be told to go on before sending its body (curl does
  // for large bodies) is told at once, as a real server would.
  void on_header(error_code ec) {
    if (ec || parser_->is_done()) return on_request(ec);
    if (!beast::iequals(parser_->get()[http::field::expect], "100-continue")) return read_body();
    static constexpr std::string_view kGoOn = "HTTP/1.1 100 Continue\r\n\r\n";
    net::async_write(stream_, net::buffer(kGoOn.data(), kGoOn.size()),
                     [self = this->shared_from_this()](error_code ec, size_t) {
                       if (ec) return self->close();
                       self->read_body();
                     });
  }

  void read_body() {
    http::async_read(
        stream_, buffer_, *parser_,
        [self = this->shared_from_this()](error_code ec, size_t) { self->on_request(ec); });
  }

  void on_request(error_code ec) {
    if (ec == http::error::body_limit) {
      head_ = false;
      reply_ = Reply::text(413, "request body too large");
      reply_.headers.push_back({"Connection", "close"});
      return send_answer();
    }
    if (ec) return close();

    const auto& msg = parser_->get();
    RecordedRequest req = loopback_detail::recorded_request_of(msg);
    req.connection = id_;
    keep_alive_ = msg.keep_alive();
    head_ = msg.method() == http::verb::head;
    {
      std::lock_guard lock(shared_->mu);
      shared_->requests.push_back(req);
    }
    shared_->changed.notify_all();

    reply_ = choose_reply(*shared_, req);
    if (reply_.hold) {
      holding_ = true;
      timer_.expires_at(net::steady_timer::time_point::max());
      timer_.async_wait([self = this->shared_from_this()](error_code) {
        self->holding_ = false;
        self->deliver();
      });
    } else if (reply_.delay.count() > 0) {
      timer_.expires_after(reply_.delay);
      timer_.async_wait([self = this->shared_from_this()](error_code) { self->deliver(); });
    } else {
      deliver();
    }
  }

  void deliver() {
    switch (reply_.action) {
      case Reply::Action::close:
        return close();
      case Reply::Action::raw:
        net::async_write(stream_, net::buffer(reply_.body),
                         [self = this->shared_from_this()](error_code, size_t) { self->close(); });
        return;
      case Reply::Action::answer:
        if (reply_.chunks.empty()) return send_answer();
        return send_chunked();
    }
  }

  void fill_head(http::header<false>& head) {
    head.result(static_cast<unsigned>(reply_.status));
    head.version(11);
    for (const Header& h : reply_.headers) head.insert(h.name, h.value);
    close_after_ = !keep_alive_ || asks_to_close(reply_.headers);
  }

  void send_answer() {
    response_.emplace();
    fill_head(response_->base());
    const bool bodiless = reply_.status < 200 || reply_.status == 204 || reply_.status == 304;
    if (!bodiless && !has_header(reply_.headers, "Content-Length") &&
        !has_header(reply_.headers, "Transfer-Encoding"))
      response_->set(http::field::content_length, std::to_string(reply_.body.size()));
    if (!head_ && !bodiless) response_->body() = reply_.body;
    http::async_write(
        stream_, *response_,
        [self = this->shared_from_this()](error_code ec, size_t) { self->after_answer(ec); });
  }

  void send_chunked() {
    chunked_.emplace();
    fill_head(chunked_->base());
    chunked_->chunked(true);
    serializer_.emplace(*chunked_);
    http::async_write_header(stream_, *serializer_,
                             [self = this->shared_from_this()](error_code ec, size_t) {
                               if (ec) return self->close();
                               self->send_chunk(0);
                             });
  }

  void send_chunk(size_t i) {
    auto self = this->shared_from_this();
    if (i == reply_.chunks.size()) {
      net::async_write(stream_, http::make_chunk_last(),
                       [self](error_code ec, size_t) { self->after_answer(ec); });
      return;
    }
    if (reply_.chunks[i].empty()) return send_chunk(i + 1);  // an empty chunk would end the body
    net::async_write(stream_, http::make_chunk(net::buffer(reply_.chunks[i])),
                     [self, i](error_code ec, size_t) {
                       if (ec) return self->close();
                       self->send_chunk(i + 1);
                     });
  }

  void after_answer(error_code ec) {
    if (ec || close_after_) return close();
    read_request();
  }

  void close() {
    error_code ignored;
    auto& socket = beast::get_lowest_layer(stream_).socket();
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
  }

  net::steady_timer timer_;
  beast::tcp_stream stream_;
  std::shared_ptr<SharedState> shared_;
  uint64_t id_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::optional<http::response<http::string_body>> response_;
  std::optional<http::response<http::empty_body>> chunked_;
  std::optional<http::response_serializer<http::empty_body>> serializer_;
  Reply reply_;
  bool keep_alive_ = true;
  bool head_ = false;
  bool holding_ = false;
  bool close_after_ = false;
};

}  // namespace http_server_detail

struct HttpServer::Impl {
  std::shared_ptr<http_server_detail::SharedState> shared =
      std::make_shared<http_server_detail::SharedState>();
  // Live sessions, touched only on the server thread.
  std::vector<std::weak_ptr<http_server_detail::SessionBase>> sessions;
  Transport transport = Transport::tls;
  uint16_t port = 0;
  std::optional<TlsFront> front;  // present for https
  loopback_detail::LoopbackListener listener;
  bool stopped = false;

  void accept(http_server_detail::tcp::socket socket) {
    uint64_t id = 0;
    {
      std::lock_guard lock(shared->mu);
      id = ++shared->connections;
    }
    std::erase_if(sessions, [](const auto& w) { return w.expired(); });
    auto s = std::make_shared<http_server_detail::Session>(std::move(socket), shared, id);
    sessions.push_back(s);
    s->run();
  }

  void stop() {
    if (stopped) return;
    stopped = true;
    if (front) front->stop();
    listener.stop();
    sessions.clear();
  }
  ~Impl() { stop(); }

  // Routes set later are tried first.
  void add_route(http_server_detail::RouteEntry r) {
    std::lock_guard lock(shared->mu);
    shared->routes.push_back(std::move(r));
  }
};

HttpServer::HttpServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Impl stops as it is destroyed, so moving over a running one stops it.
HttpServer::HttpServer(HttpServer&&) noexcept = default;
HttpServer& HttpServer::operator=(HttpServer&&) noexcept = default;
HttpServer::~HttpServer() = default;

Result<HttpServer> HttpServer::start(HttpServerOptions options) {
  auto impl = std::make_unique<Impl>();
  impl->transport = options.transport;
  impl->shared->body_limit = options.body_limit;
  auto port = loopback_detail::listen_behind_front(impl->listener, options.transport,
                                                   options.identity, impl->front);
  if (!port) return tl::unexpected(port.error());
  impl->port = *port;
  Impl* raw = impl.get();
  impl->listener.run(
      [raw](http_server_detail::tcp::socket socket) { raw->accept(std::move(socket)); });
  return HttpServer(std::move(impl));
}

uint16_t HttpServer::port() const { return impl_->port; }

std::string HttpServer::base_url() const {
  return loopback_detail::loopback_url(impl_->transport == Transport::tls ? "https" : "http",
                                       impl_->port);
}

std::string HttpServer::url(std::string_view target) const {
  return base_url() + std::string(target);
}

void HttpServer::route(std::string method, std::string path, Reply reply) {
  route_in_turn(std::move(method), std::move(path), {std::move(reply)});
}

void HttpServer::route_in_turn(std::string method, std::string path, std::vector<Reply> replies) {
  if (replies.empty()) replies.push_back(Reply::empty(404));
  impl_->add_route(
      {.method = std::move(method), .path = std::move(path), .replies = std::move(replies)});
}

void HttpServer::route_prefix(std::string method, std::string path_prefix, Reply reply) {
  impl_->add_route({.method = std::move(method),
                    .path = std::move(path_prefix),
                    .match = http_server_detail::PathMatch::prefix,
                    .replies = {std::move(reply)}});
}

void HttpServer::route_handler(std::string method, std::string path, ReplyHandler handler) {
  impl_->add_route(
      {.method = std::move(method), .path = std::move(path), .handler = std::move(handler)});
}

void HttpServer::route_if(RequestMatcher matches, ReplyHandler handler) {
  impl_->add_route({.match = http_server_detail::PathMatch::matcher,
                    .matcher = std::move(matches),
                    .handler = std::move(handler)});
}

void HttpServer::clear_routes() {
  std::lock_guard lock(impl_->shared->mu);
  impl_->shared->routes.clear();
}

void HttpServer::set_default(Reply reply) {
  std::lock_guard lock(impl_->shared->mu);
  impl_->shared->fallback = std::move(reply);
}

std::vector<RecordedRequest> HttpServer::requests() const {
  std::lock_guard lock(impl_->shared->mu);
  return impl_->shared->requests;
}

size_t HttpServer::request_count() const {
  std::lock_guard lock(impl_->shared->mu);
  return impl_->shared->requests.size();
}

RecordedRequest HttpServer::last_request() const {
  std::lock_guard lock(impl_->shared->mu);
  return impl_->shared->requests.empty() ? RecordedRequest{} : impl_->shared->requests.back();
}

bool HttpServer::wait_for_requests(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->shared->mu);
  return impl_->shared->changed.wait_for(lock, timeout,
                                         [&] { return impl_->shared->requests.size() >= count; });
}

void HttpServer::clear_requests() {
  std::lock_guard lock(impl_->shared->mu);
  impl_->shared->requests.clear();
}

void HttpServer::release_held() {
  if (impl_->stopped) return;
  Impl* raw = impl_.get();
  http_server_detail::net::post(impl_->listener.io(), [raw] {
    for (const auto& w : raw->sessions)
      if (auto s = w.lock()) s->release_hold();
  });
}

size_t HttpServer::connection_count() const {
  std::lock_guard lock(impl_->shared->mu);
  return impl_->shared->connections;
}

void HttpServer::stop() { impl_->stop(); }

}  // namespace kova::testing
