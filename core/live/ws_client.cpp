#include "core/live/ws_client.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/url/parse.hpp>

#include <openssl/ssl.h>

#include <atomic>
#include <mutex>

namespace kova::live {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

Result<WsUrl> parse_wss_url(std::string_view text) {
  auto u = boost::urls::parse_absolute_uri(text);
  if (!u) return fail("The gateway address is not a URL.", ErrorKind::parse);
  if (u->scheme() != "wss") return fail("The gateway address must start with wss://.", ErrorKind::parse);
  if (u->has_userinfo() || u->host().empty())
    return fail("The gateway address must name a host and nothing else.", ErrorKind::parse);
  WsUrl out;
  out.host = u->host_address();
  if (u->host_type() == boost::urls::host_type::ipv6) out.host = std::string(u->encoded_host_address());
  if (u->has_port()) {
    const uint32_t p = u->port_number();
    if (p == 0 || p > 65535) return fail("The gateway address has a bad port.", ErrorKind::parse);
    out.port = static_cast<uint16_t>(p);
  }
  out.target = std::string(u->encoded_path());
  if (out.target.empty()) out.target = "/";
  if (u->has_query()) out.target += "?" + std::string(u->encoded_query());
  return out;
}

Result<WsUrl> parse_gateway_url(std::string_view text) {
  auto u = parse_wss_url(text);
  if (!u) return u;
  if (u->target != "/api/live/stream")
    return fail("The gateway address must have the path /api/live/stream.", ErrorKind::parse);
  return u;
}

bool header_has_control(std::string_view value) {
  for (unsigned char c : value)
    if ((c < 0x20 && c != '\t') || c == 0x7f) return true;
  return false;
}

namespace {

// asio's own TLS stream: Beast's wrapper trips clang over its teardown overloads.
using WsStream = websocket::stream<asio::ssl::stream<beast::tcp_stream>>;

class BeastConnection final : public WsConnection {
 public:
  BeastConnection(std::unique_ptr<asio::io_context> io, std::unique_ptr<asio::ssl::context> ssl,
                  std::unique_ptr<WsStream> ws, std::chrono::milliseconds io_timeout)
      : io_(std::move(io)), ssl_(std::move(ssl)), ws_(std::move(ws)), io_timeout_(io_timeout) {
    ws_->control_callback([this](websocket::frame_type kind, beast::string_view) {
      if (kind != websocket::frame_type::close) ++control_frames_;
    });
  }

  uint64_t control_frames() const override { return control_frames_; }

  ~BeastConnection() override {
    beast::error_code ec;
    beast::get_lowest_layer(*ws_).socket().close(ec);
    io_->restart();
    io_->poll();
  }

  WsRead read_for(std::chrono::milliseconds timeout) override {
    if (broken_) return {WsRead::Kind::failed};
    if (!reading_) {
      reading_ = true;
      done_ = false;
      buffer_.clear();
      ws_->async_read(buffer_, [this](beast::error_code ec, size_t) {
        read_ec_ = ec;
        done_ = true;
      });
    }
    io_->restart();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done_ && io_->run_one_until(deadline) > 0) {
    }
    if (!done_) return {WsRead::Kind::timeout};
    reading_ = false;
    if (read_ec_ == websocket::error::closed) {
      broken_ = true;
      WsRead r{WsRead::Kind::closed};
      r.close_code = ws_->reason().code == websocket::close_code::none ? 1005 : static_cast<uint16_t>(ws_->reason().code);
      return r;
    }
    if (read_ec_) {
      broken_ = true;
      WsRead r{WsRead::Kind::failed};
      r.data = read_ec_.message();
      return r;
    }
    WsRead r{ws_->got_text() ? WsRead::Kind::text : WsRead::Kind::binary};
    r.data = beast::buffers_to_string(buffer_.data());
    return r;
  }

  Result<void> send_text(std::string_view text) override {
    if (broken_) return fail("The connection has ended.", ErrorKind::network);
    ws_->text(true);
    beast::error_code result;
    bool done = false;
    ws_->async_write(asio::buffer(text.data(), text.size()), [&](beast::error_code ec, size_t) {
      result = ec;
      done = true;
    });
    io_->restart();
    // One handler at a time: the outstanding read keeps the context busy, so
    // running for the whole time-out would hold every send that long.
    const auto deadline = std::chrono::steady_clock::now() + io_timeout_;
    while (!done && io_->run_one_until(deadline) > 0) {
    }
    if (!done) {
      broken_ = true;
      return fail("The gateway did not take the message in time.", ErrorKind::timeout);
    }
    if (result) return fail("The message could not be sent: " + result.message(), ErrorKind::network);
    return {};
  }

  void close(uint16_t code) override {
    if (broken_) return;
    broken_ = true;
    bool done = false;
    ws_->async_close(websocket::close_reason(code), [&](beast::error_code) { done = true; });
    io_->restart();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
    while (!done && io_->run_one_until(deadline) > 0) {
    }
  }

  void interrupt() override {
    asio::post(*io_, [this] {
      beast::error_code ec;
      beast::get_lowest_layer(*ws_).socket().shutdown(tcp::socket::shutdown_both, ec);
      beast::get_lowest_layer(*ws_).socket().close(ec);
    });
  }

 private:
  std::unique_ptr<asio::io_context> io_;
  std::unique_ptr<asio::ssl::context> ssl_;
  std::unique_ptr<WsStream> ws_;
  std::chrono::milliseconds io_timeout_;
  uint64_t control_frames_ = 0;
  beast::flat_buffer buffer_;
  bool reading_ = false;
  bool done_ = false;
  bool broken_ = false;
  beast::error_code read_ec_;
};

// Runs the context until `done` or the time is up.
bool ws_run_until(asio::io_context& io, const bool& done, std::chrono::milliseconds limit) {
  io.restart();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return false;
    if (io.run_one_for(std::chrono::duration_cast<std::chrono::milliseconds>(left)) == 0 && io.stopped())
      io.restart();
  }
  return true;
}

WsConnectFailure ws_failure(std::string text) { return WsConnectFailure{2, 0, std::move(text)}; }

}  // namespace

tl::expected<std::unique_ptr<WsConnection>, WsConnectFailure> ws_connect(const WsConnectOptions& o) {
  if (header_has_control(o.token) || header_has_control(o.user_agent))
    return tl::unexpected(ws_failure("A header holds a control character."));
  auto io = std::make_unique<asio::io_context>();
  auto ssl = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_client);
  beast::error_code ec;
  ssl->set_default_verify_paths(ec);
  if (!o.ca_file.empty()) {
    ssl->load_verify_file(o.ca_file, ec);
    if (ec) return tl::unexpected(ws_failure("The certificate authority file could not be read."));
  }
  ssl->set_verify_mode(asio::ssl::verify_peer);
  ssl->set_verify_callback(asio::ssl::host_name_verification(o.url.host));
  auto ws = std::make_unique<WsStream>(*io, *ssl);

  tcp::resolver resolver(*io);
  auto endpoints = resolver.resolve(o.url.host, std::to_string(o.url.port), ec);
  if (ec || endpoints.empty()) return tl::unexpected(ws_failure("The gateway's address could not be resolved."));

  auto& tcp_layer = beast::get_lowest_layer(*ws);
  bool connected = false;
  for (const auto& ep : endpoints) {
    bool done = false;
    beast::error_code cec;
    tcp_layer.expires_after(o.connect_timeout);
    tcp_layer.async_connect(ep.endpoint(), [&](beast::error_code e) {
      cec = e;
      done = true;
    });
    if (ws_run_until(*io, done, o.connect_timeout + std::chrono::milliseconds(500)) && !cec) {
      connected = true;
      break;
    }
    tcp_layer.close();
  }
  if (!connected) return tl::unexpected(ws_failure("No connection to the gateway."));
  tcp_layer.socket().set_option(tcp::no_delay(true), ec);

  // SNI only for host names; an address is matched against the IP entries.
  beast::error_code addr_ec;
  asio::ip::make_address(o.url.host, addr_ec);
  if (addr_ec && !SSL_set_tlsext_host_name(ws->next_layer().native_handle(), o.url.host.c_str()))
    return tl::unexpected(ws_failure("The TLS session could not be set up."));

  {
    bool done = false;
    beast::error_code hec;
    tcp_layer.expires_after(o.io_timeout);
    ws->next_layer().async_handshake(asio::ssl::stream_base::client, [&](beast::error_code e) {
      hec = e;
      done = true;
    });
    if (!ws_run_until(*io, done, o.io_timeout + std::chrono::milliseconds(500)) || hec)
      return tl::unexpected(ws_failure("The TLS handshake with the gateway failed."));
  }
  tcp_layer.expires_never();
  websocket::stream_base::timeout t{};
  t.handshake_timeout = o.io_timeout;
  t.idle_timeout = websocket::stream_base::none();
  t.keep_alive_pings = false;
  ws->set_option(t);
  ws->read_message_max(o.message_limit);
  ws->auto_fragment(false);
  ws->write_buffer_bytes(131'072);
  const std::string bearer = "Bearer " + o.token;
  const std::string agent = o.user_agent;
  ws->set_option(websocket::stream_base::decorator([bearer, agent](websocket::request_type& req) {
    req.set(beast::http::field::authorization, bearer);
    req.set(beast::http::field::user_agent, agent);
  }));
  std::string host_header = o.url.host;
  if (o.url.port != 443) host_header += ":" + std::to_string(o.url.port);
  {
    bool done = false;
    beast::error_code wec;
    websocket::response_type res;
    ws->async_handshake(res, host_header, o.url.target, [&](beast::error_code e) {
      wec = e;
      done = true;
    });
    if (!ws_run_until(*io, done, o.io_timeout + std::chrono::milliseconds(500)))
      return tl::unexpected(ws_failure("The gateway did not answer the upgrade in time."));
    if (wec) {
      if (wec == websocket::error::upgrade_declined && res.result_int() != 0)
        return tl::unexpected(WsConnectFailure{1, static_cast<uint16_t>(res.result_int()),
                                               "The gateway answered " + std::to_string(res.result_int()) + "."});
      return tl::unexpected(ws_failure("The WebSocket upgrade failed."));
    }
  }
  return std::make_unique<BeastConnection>(std::move(io), std::move(ssl), std::move(ws), o.io_timeout);
}

}  // namespace kova::live
