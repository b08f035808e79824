// Asio's TLS stream lives in this file alone, so that the HTTP and WebSocket
// servers need not build their protocol code a second time over TLS.
#include "testing/tls_front.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>

#include <array>

#include "testing/loopback_listener.h"

namespace kova::testing {

namespace tls_front_detail {

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
using tcp = boost::asio::ip::tcp;
using boost::system::error_code;

class Relay : public std::enable_shared_from_this<Relay> {
 public:
  Relay(tcp::socket outer, ssl::context& tls)
      : outer_(std::move(outer), tls), inner_(outer_.get_executor()) {}

  void start(const tcp::endpoint& inner) {
    inner_.async_connect(inner, [self = shared_from_this()](error_code ec) {
      if (ec) return self->close_all();
      self->outer_.async_handshake(ssl::stream_base::server, [self](error_code ec) {
        if (ec) return self->close_all();
        self->pump_up();
        self->pump_down();
      });
    });
  }

 private:
  // Client to server.
  void pump_up() {
    outer_.async_read_some(net::buffer(up_), [self = shared_from_this()](error_code ec, size_t n) {
      if (ec) {
        error_code ignored;
        self->inner_.shutdown(tcp::socket::shutdown_send, ignored);
        self->up_done_ = true;
        return self->close_when_done();
      }
      net::async_write(self->inner_, net::buffer(self->up_, n), [self](error_code ec, size_t) {
        if (ec) return self->close_all();
        self->pump_up();
      });
    });
  }

  // Server to client.
  void pump_down() {
    inner_.async_read_some(net::buffer(down_), [self = shared_from_this()](error_code ec,
                                                                           size_t n) {
      if (ec == net::error::eof) return self->finish_down();
      if (ec) return self->close_all();  // the server dropped the connection
      net::async_write(self->outer_, net::buffer(self->down_, n), [self](error_code ec, size_t) {
        if (ec) return self->close_all();
        self->pump_down();
      });
    });
  }

  // The server ended its side in order: end the TLS session in order too
  // (close_notify, then the TCP end), as a real server would.
  void finish_down() {
    outer_.async_shutdown([self = shared_from_this()](error_code) {
      error_code ignored;
      self->outer_.lowest_layer().shutdown(tcp::socket::shutdown_send, ignored);
      self->down_done_ = true;
      self->close_when_done();
    });
  }

  void close_when_done() {
    if (up_done_ && down_done_) close_all();
  }

  void close_all() {
    error_code ignored;
    outer_.lowest_layer().close(ignored);
    inner_.close(ignored);
  }

  ssl::stream<tcp::socket> outer_;
  tcp::socket inner_;
  std::array<char, 16384> up_{};
  std::array<char, 16384> down_{};
  bool up_done_ = false;
  bool down_done_ = false;
};

}  // namespace tls_front_detail

struct TlsFront::Impl {
  tls_front_detail::ssl::context tls{tls_front_detail::ssl::context::tls_server};
  tls_front_detail::tcp::endpoint inner;
  loopback_detail::LoopbackListener listener;

  void stop() { listener.stop(); }  // also as the listener is destroyed
};

TlsFront::TlsFront(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Impl stops as it is destroyed, so moving over a running one stops it.
TlsFront::TlsFront(TlsFront&&) noexcept = default;
TlsFront& TlsFront::operator=(TlsFront&&) noexcept = default;
TlsFront::~TlsFront() = default;

Result<TlsFront> TlsFront::start(const TlsIdentity& identity, uint16_t inner_port) {
  using namespace tls_front_detail;
  auto impl = std::make_unique<Impl>();
  error_code ec;
  impl->tls.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                            ssl::context::no_sslv3 | ssl::context::no_tlsv1 |
                            ssl::context::no_tlsv1_1,
                        ec);
  impl->tls.use_certificate_chain(net::buffer(identity.cert_chain_pem), ec);
  if (ec) return fail("the server certificate does not load: " + ec.message());
  impl->tls.use_private_key(net::buffer(identity.key_pem), ssl::context::pem, ec);
  if (ec) return fail("the server key does not load: " + ec.message());

  impl->inner = loopback_detail::loopback_endpoint(inner_port);
  if (auto opened = impl->listener.open(); !opened) return tl::unexpected(opened.error());
  Impl* raw = impl.get();
  impl->listener.run([raw](tcp::socket socket) {
    std::make_shared<Relay>(std::move(socket), raw->tls)->start(raw->inner);
  });
  return TlsFront(std::move(impl));
}

uint16_t TlsFront::port() const { return impl_->listener.port(); }

void TlsFront::stop() { impl_->stop(); }

}  // namespace kova::testing
