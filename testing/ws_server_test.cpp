#include "testing/ws_server.h"

#include <gtest/gtest.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace kova::testing {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
namespace ssl = boost::asio::ssl;
using tcp = boost::asio::ip::tcp;
using boost::system::error_code;
using std::chrono::milliseconds;

constexpr milliseconds kWait{10'000};

struct Received {
  error_code ec;
  WsKind kind = WsKind::text;
  std::string data;
};

// A blocking WebSocket client just good enough to drive the server: TLS with
// verification against the given CA file and the host name, or plain TCP.
class Client {
 public:
  explicit Client(const std::string& ca_file) : tls_(ssl::context::tls_client) {
    if (!ca_file.empty()) {
      tls_.load_verify_file(ca_file);
      tls_.set_verify_mode(ssl::verify_peer);
    }
  }

  // Opens the connection; on a refused upgrade `status` holds the HTTP status.
  error_code connect(Transport transport, uint16_t port, const std::string& target,
                     const std::vector<Header>& headers = {}) {
    error_code ec;
    const tcp::endpoint endpoint(net::ip::make_address_v4("127.0.0.1"), port);
    auto decorate = [headers](websocket::request_type& req) {
      for (const Header& h : headers) req.set(h.name, h.value);
    };
    websocket::response_type res;
    if (transport == Transport::tls) {
      wss_.emplace(io_, tls_);
      beast::get_lowest_layer(*wss_).connect(endpoint, ec);
      if (ec) return ec;
      wss_->next_layer().set_verify_callback(ssl::host_name_verification("127.0.0.1"));
      wss_->next_layer().handshake(ssl::stream_base::client, ec);
      if (ec) return ec;
      wss_->set_option(websocket::stream_base::decorator(decorate));
      wss_->handshake(res, "127.0.0.1", target, ec);
    } else {
      ws_.emplace(io_);
      beast::get_lowest_layer(*ws_).connect(endpoint, ec);
      if (ec) return ec;
      ws_->set_option(websocket::stream_base::decorator(decorate));
      ws_->handshake(res, "127.0.0.1", target, ec);
    }
    status = res.result_int();
    return ec;
  }

  template <class F>
  auto with_stream(F&& f) {
    if (wss_) return f(*wss_);
    return f(*ws_);
  }

  error_code send(WsKind kind, const std::string& data) {
    return with_stream([&](auto& s) {
      error_code ec;
      s.text(kind == WsKind::text);
      s.write(net::buffer(data), ec);
      return ec;
    });
  }

  Received receive() {
    return with_stream([&](auto& s) {
      Received r;
      beast::flat_buffer buffer;
      s.read(buffer, r.ec);
      r.kind = s.got_text() ? WsKind::text : WsKind::binary;
      r.data = beast::buffers_to_string(buffer.data());
      return r;
    });
  }

  error_code ping(const std::string& payload) {
    return with_stream([&](auto& s) {
      error_code ec;
      s.ping(websocket::ping_data(payload), ec);
      return ec;
    });
  }

  error_code close(uint16_t code, const std::string& reason) {
    return with_stream([&](auto& s) {
      error_code ec;
      s.close(websocket::close_reason(static_cast<websocket::close_code>(code), reason), ec);
      return ec;
    });
  }

  websocket::close_reason reason() {
    return with_stream([](auto& s) { return s.reason(); });
  }

  void on_control(std::function<void(websocket::frame_type, std::string)> f) {
    with_stream([&](auto& s) {
      s.control_callback(
          [f](websocket::frame_type k, beast::string_view p) { f(k, std::string(p)); });
      return 0;
    });
  }

  unsigned status = 0;

 private:
  net::io_context io_;
  ssl::context tls_;
  std::optional<websocket::stream<beast::ssl_stream<beast::tcp_stream>>> wss_;
  std::optional<websocket::stream<beast::tcp_stream>> ws_;
};

class WsServerTest : public ::testing::TestWithParam<Transport> {
 protected:
  void SetUp() override {
    auto made = TestCa::create();
    ASSERT_TRUE(made) << made.error().text;
    ca_.emplace(std::move(*made));
    auto started = WsServer::start(
        {.transport = GetParam(), .identity = ca_->server().identity, .path = "/api/live/stream"});
    ASSERT_TRUE(started) << started.error().text;
    server_.emplace(std::move(*started));
  }
  std::string ca_file() const {
    return GetParam() == Transport::tls ? ca_->ca_file().string() : std::string();
  }
  error_code connect(Client& c, const std::string& target = "/api/live/stream?v=2",
                     const std::vector<Header>& headers = {}) {
    return c.connect(GetParam(), server_->port(), target, headers);
  }
  std::optional<TestCa> ca_;
  std::optional<WsServer> server_;
};

TEST_P(WsServerTest, ScriptedRoundTripEndsWithTheServersCloseCode) {
  const std::string binary("MCB1\0\x01\xff", 7);
  server_->on_connect_send({WsFrame::text(R"({"type":"hello"})"), WsFrame::binary(binary)});
  server_->on_message([](const WsMessage& m) -> std::vector<WsFrame> {
    if (m.kind == WsKind::text) return {WsFrame::text("ack:" + m.data)};
    return {};
  });

  Client client(ca_file());
  ASSERT_FALSE(connect(client, "/api/live/stream?v=2",
                       {{"Authorization", "Bearer abc"}, {"User-Agent", "KovaTest/1"}}));
  ASSERT_TRUE(server_->wait_for_connections(1, kWait));
  EXPECT_EQ(server_->url(), std::string(GetParam() == Transport::tls ? "wss" : "ws") +
                                "://127.0.0.1:" + std::to_string(server_->port()) +
                                "/api/live/stream");

  Received hello = client.receive();
  ASSERT_FALSE(hello.ec) << hello.ec.message();
  EXPECT_EQ(hello.kind, WsKind::text);
  EXPECT_EQ(hello.data, R"({"type":"hello"})");
  Received book = client.receive();
  EXPECT_EQ(book.kind, WsKind::binary);
  EXPECT_EQ(book.data, binary);

  ASSERT_FALSE(client.send(WsKind::text, R"({"op":"subscribe"})"));
  ASSERT_FALSE(client.send(WsKind::binary, std::string("\0\1", 2)));
  Received ack = client.receive();
  EXPECT_EQ(ack.data, R"(ack:{"op":"subscribe"})");

  ASSERT_TRUE(server_->send_binary(std::string(70'000, 'x')));
  ASSERT_TRUE(server_->send_text("after"));
  EXPECT_EQ(client.receive().data.size(), 70'000u);
  EXPECT_EQ(client.receive().data, "after");

  ASSERT_TRUE(server_->wait_for_messages(2, kWait));
  const auto messages = server_->messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].connection, 1u);
  EXPECT_EQ(messages[0].kind, WsKind::text);
  EXPECT_EQ(messages[0].data, R"({"op":"subscribe"})");
  EXPECT_EQ(messages[1].kind, WsKind::binary);
  EXPECT_EQ(messages[1].data, std::string("\0\1", 2));

  const RecordedRequest upgrade = server_->connections().at(0).upgrade;
  EXPECT_EQ(upgrade.target, "/api/live/stream?v=2");
  EXPECT_EQ(upgrade.header("Authorization"), "Bearer abc");
  EXPECT_EQ(upgrade.header("User-Agent"), "KovaTest/1");
  EXPECT_EQ(upgrade.connection, 1u);

  ASSERT_TRUE(server_->close(4429, "too many terminals"));
  Received end = client.receive();
  EXPECT_EQ(end.ec, websocket::error::closed);
  EXPECT_EQ(client.reason().code, 4429);
  EXPECT_EQ(std::string(client.reason().reason.data(), client.reason().reason.size()),
            "too many terminals");
  ASSERT_TRUE(server_->wait_for_closed(1, kWait));
  EXPECT_FALSE(server_->connections().at(0).open);
  EXPECT_FALSE(server_->send_text("too late"));
}

TEST_P(WsServerTest, RecordsTheClientsCloseAndPings) {
  Client client(ca_file());
  ASSERT_FALSE(connect(client));
  ASSERT_TRUE(server_->wait_for_connections(1, kWait));

  ASSERT_FALSE(client.ping(""));
  ASSERT_FALSE(client.ping("beat"));
  ASSERT_TRUE(server_->wait_for_pings(1, 2, kWait));

  std::vector<std::string> pings_seen;
  client.on_control([&](websocket::frame_type kind, std::string payload) {
    if (kind == websocket::frame_type::ping) pings_seen.push_back(payload);
  });
  ASSERT_TRUE(server_->ping("srv"));
  ASSERT_TRUE(server_->send_text("marker"));
  EXPECT_EQ(client.receive().data, "marker");
  EXPECT_EQ(pings_seen, std::vector<std::string>{"srv"});

  ASSERT_FALSE(client.close(1000, "bye"));
  ASSERT_TRUE(server_->wait_for_closed(1, kWait));
  const WsConnection c = server_->connections().at(0);
  EXPECT_EQ(c.pings_received, 2u);
  EXPECT_EQ(c.ping_payloads, (std::vector<std::string>{"", "beat"}));
  EXPECT_EQ(c.client_close_code, 1000);
  EXPECT_EQ(c.client_close_reason, "bye");
}

TEST_P(WsServerTest, DropEndsTheConnectionWithoutACloseFrame) {
  Client client(ca_file());
  ASSERT_FALSE(connect(client));
  ASSERT_TRUE(server_->wait_for_connections(1, kWait));
  ASSERT_TRUE(server_->drop());
  Received r = client.receive();
  EXPECT_TRUE(r.ec);
  EXPECT_NE(r.ec, websocket::error::closed);
  ASSERT_TRUE(server_->wait_for_closed(1, kWait));
  EXPECT_EQ(server_->connections().at(0).client_close_code, std::nullopt);

  // A reconnect is a new connection; actions default to the newest.
  Client again(ca_file());
  ASSERT_FALSE(connect(again));
  ASSERT_TRUE(server_->wait_for_connections(2, kWait));
  EXPECT_FALSE(server_->send_text("old", 1));
  ASSERT_TRUE(server_->send_text("new"));
  EXPECT_EQ(again.receive().data, "new");
}

TEST_P(WsServerTest, RefusedUpgradesAnswerWithTheirStatus) {
  struct Case {
    const char* name;
    std::string target;
    std::optional<Reply> refusal;
    unsigned status;
  };
  const Case cases[] = {
      {"unauthorised", "/api/live/stream", Reply::text(401, "token refused"), 401},
      {"too many", "/api/live/stream", Reply::text(429, "slow down"), 429},
      {"wrong path", "/other", std::nullopt, 404},
  };
  size_t upgrades = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.refusal)
      server_->refuse_upgrades(*c.refusal);
    else
      server_->accept_upgrades();
    Client client(ca_file());
    EXPECT_EQ(connect(client, c.target), websocket::error::upgrade_declined);
    EXPECT_EQ(client.status, c.status);
    ASSERT_TRUE(server_->wait_for_upgrade_requests(++upgrades, kWait));
  }
  EXPECT_EQ(server_->connection_count(), 0u);
  EXPECT_EQ(server_->upgrade_requests().back().target, "/other");

  server_->set_upgrade_gate([](const RecordedRequest& req) -> std::optional<Reply> {
    if (req.header("Authorization") == "Bearer good") return std::nullopt;
    return Reply::text(403, "");
  });
  Client refused(ca_file());
  EXPECT_TRUE(connect(refused, "/api/live/stream", {{"Authorization", "Bearer bad"}}));
  EXPECT_EQ(refused.status, 403u);
  Client accepted(ca_file());
  EXPECT_FALSE(connect(accepted, "/api/live/stream", {{"Authorization", "Bearer good"}}));
}

INSTANTIATE_TEST_SUITE_P(Transports, WsServerTest,
                         ::testing::Values(Transport::tls, Transport::plain), [](const auto& info) {
                           return std::string(info.param == Transport::tls ? "Wss" : "Ws");
                         });

TEST(WsServer, TlsClientWithAForeignAuthorityIsRefused) {
  auto ca = TestCa::create();
  auto other = TestCa::create();
  ASSERT_TRUE(ca && other);
  auto server = WsServer::start({.identity = ca->server().identity, .path = "/s"});
  ASSERT_TRUE(server);
  Client client(other->ca_file().string());
  const error_code ec = client.connect(Transport::tls, server->port(), "/s");
  EXPECT_TRUE(ec);
  EXPECT_EQ(server->connection_count(), 0u);
  EXPECT_TRUE(server->upgrade_requests().empty());
}

}  // namespace
}  // namespace kova::testing
