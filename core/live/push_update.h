#pragma once
// Pushed documents as the live connection receives them, and the narrow
// interface of the pushed-document store the connection writes into (the
// application's store implements it).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/fwd.hpp>

#include "core/live/live_protocol.h"

namespace kova::live {

struct PushUpdate {
  enum class Kind : uint8_t { document, same, error };
  std::string id;
  std::string key;
  uint64_t v = 0;
  int64_t t = 0;
  std::vector<int64_t> checked;
  Kind kind = Kind::document;
  std::shared_ptr<const boost::json::object> document;  // kind document
  std::string error;                                    // kind error
  uint16_t status = 0;                                  // kind error, 0..=999
};

// One "push" message: "error" (text) with "status", or "same": true, or
// "rows" holding exactly one object; none for anything else or without "id".
std::optional<PushUpdate> parse_push_update(const boost::json::object& message);

// The store side. Every call is made on the live thread; the store takes its
// own lock. The store keeps the push subscription map (id → key) and stores
// an update only when the id maps to exactly the message's key.
class PushSink {
 public:
  virtual ~PushSink() = default;
  // True when something a pane shows changed.
  virtual bool store_pushed_document(const PushUpdate& update, size_t frame_bytes) = 0;
  virtual bool on_push_subscription_error(std::string_view id, std::string_view code) = 0;
  // A chain book read from an MCB1 frame; stored only when its id maps to its
  // key. True when it changed.
  virtual bool store_chain_book(const ChainBookFrame& book) = 0;
  // A pushed document read from an MPU1 frame.
  virtual bool store_push_frame(const PushFrame& frame, size_t frame_bytes) = 0;
  // The connection saw a hello (empty the refused and busy keys, mark the
  // store as fed live) or ended (release documents, drop chain books).
  virtual void connection_greeted() = 0;
  virtual void connection_ended() = 0;
  // The push subscription map: a `p` subscription added with its key, or
  // removed (a key no other id maps to loses its entries).
  virtual void map_push_subscription(std::string_view /*id*/, std::string_view /*key*/) {}
  virtual void unmap_push_subscription(std::string_view /*id*/) {}
  // Whether the id is in the push subscription map.
  virtual bool push_id_mapped(std::string_view id) const { return id.starts_with('p'); }
};

// Parses and stores one "push" text message.
bool apply_push_message(const boost::json::object& message, size_t frame_bytes, PushSink& sink);

}  // namespace kova::live
