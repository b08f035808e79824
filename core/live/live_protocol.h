#pragma once
// The live gateway's wire protocol as the terminal speaks it: the two text
// messages it writes, the envelope and hello/status facts it reads, the kind
// of a binary frame, and the pushed-document (MPU1) and chain-book (MCB1)
// envelopes with their limits.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/fwd.hpp>

#include "core/feed/byte_cursor.h"

namespace kova::live {

// Subscribe: {"ch", "id", "op":"sub", every parameter key, "formats",
// "from_n"} with keys in byte order. "formats" is ["bin2","json"] for the
// "zqf", "market" and "quotes" channels, ["bin1","json"] for other channels
// of a core-feed id ("c…"), else absent; "from_n" only for a core-feed id.
std::string subscribe_message(std::string_view id, std::string_view channel,
                              const boost::json::object& params, std::optional<uint64_t> from_n);
std::string unsubscribe_message(std::string_view id);

// The hello's "limits".
struct GatewayLimits {
  uint32_t subs = 40;  // clamped to 1..=1000
  double wildcard_min_premium = 0;
  bool full_tape = false;
  bool operator==(const GatewayLimits&) const = default;
};
GatewayLimits read_limits(const boost::json::value* limits);

// The status's "replay" clock.
struct ReplayClock {
  int64_t at = 0;  // ms since 1970
  double speed = 1;
  bool operator==(const ReplayClock&) const = default;
};
std::optional<ReplayClock> read_replay_clock(const boost::json::value* replay);

// How many more subscriptions may be sent (never wraps below zero).
constexpr uint64_t subs_room(uint64_t allowed, uint64_t sent) {
  return allowed > sent ? allowed - sent : 0;
}

// The digits right after the first "\"live_ms\":" of a raw message, when they
// read as a time after 1,500,000,000,000.
std::optional<int64_t> live_ms_in_text(std::string_view text);

// The light envelope every server text message is read through first.
struct LiveEnvelope {
  std::string ch;
  std::optional<std::string> id;
  std::optional<std::string> epoch;
};
LiveEnvelope read_envelope(const boost::json::object& message);

// The top-level "ch" and "id" texts of a raw message, read without parsing
// the rest: stops once both are found. None when the text does not start as
// an object or a needed text carries an escape (the caller parses it whole).
struct LightEnvelope {
  std::string_view ch;
  std::optional<std::string_view> id;
};
std::optional<LightEnvelope> scan_light_envelope(std::string_view text);

enum class BinaryKind { bin2, mcb1, mpu1, mdy1, bin1 };
BinaryKind binary_frame_kind(std::span<const uint8_t> frame);

inline constexpr size_t kMcb1HeaderCap = 262'144;
inline constexpr size_t kMpu1HeaderCap = 4'096;
inline constexpr size_t kMpu1BodyCap = 16'777'216;
inline constexpr size_t kMcb1PartCap = 8'388'608;
inline constexpr size_t kMcb1BookCap = 50'331'648;
inline constexpr size_t kMcb1MaxParts = 400;

// A pushed document: header facts and the document object.
struct PushFrame {
  std::string id;
  std::string key;
  uint64_t v = 0;
  int64_t t = 0;
  std::shared_ptr<const boost::json::object> document;
};
// Refusals: "header", "deflate", "too large", "body".
feed::FeedResult<PushFrame> read_mpu1_frame(std::span<const uint8_t> frame);

// One inflated expiry part of a chain book.
struct BookPart {
  std::string expiry;
  std::optional<double> quoted;
  std::optional<int64_t> checked_ms;
  std::optional<int64_t> changed_ms;
  std::vector<uint8_t> bytes;
};
struct ChainBookFrame {
  uint64_t v = 0;
  std::optional<int64_t> t;
  std::optional<std::string> id;
  std::string key;
  bool full = false;
  std::optional<std::string> base;
  std::optional<std::string> root;
  std::vector<std::string> list;
  std::vector<BookPart> parts;
  std::vector<double> fv;
  std::optional<int64_t> max_dte;
  std::vector<double> checked;
};
// Refusals: "header", "parts", "deflate", "too large", "body". The id of a
// refused frame's header, when it could be read, is given back through
// `refused_id` so the book can be unsubscribed and started afresh.
feed::FeedResult<ChainBookFrame> read_mcb1_frame(std::span<const uint8_t> frame,
                                                 std::string* refused_id = nullptr);

}  // namespace kova::live
