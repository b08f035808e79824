#pragma once
// The TLS side of the local test servers: terminates TLS on 127.0.0.1 and
// relays each connection's plain bytes, both ways, to a plain TCP port on
// 127.0.0.1. The HTTP and WebSocket servers speak plain TCP behind it, so
// their protocol code is built once for both transports.
//
// Each accepted connection opens its own connection to the inner port before
// the TLS handshake. When the client ends its side, the inner side is shut
// down for sending. When the inner server ends its side in order, the client
// gets a TLS close_notify and then the TCP end, after every byte before it;
// when the inner server resets the connection, the client's connection is
// closed at once without close_notify.

#include <cstdint>
#include <memory>

#include "platform/error.h"
#include "testing/test_ca.h"

namespace kova::testing {

class TlsFront {
 public:
  // Listens on an ephemeral port of 127.0.0.1 with its own thread. Fails when
  // the identity does not load or the port cannot be bound.
  static Result<TlsFront> start(const TlsIdentity& identity, uint16_t inner_port);

  TlsFront(TlsFront&&) noexcept;
  TlsFront& operator=(TlsFront&&) noexcept;
  ~TlsFront();  // stops as stop() does

  uint16_t port() const;
  // Closes the listener and every relayed connection; idempotent.
  void stop();

 private:
  struct Impl;
  explicit TlsFront(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace kova::testing
