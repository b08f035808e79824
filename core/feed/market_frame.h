#pragma once
// The market channel's binary frames (lead byte 0xB2): kind 1 chain rows,
// kind 2 quotes and one-minute bars, kind 3 quote books. Each stream key has a
// decoding state whose tables earlier frames filled; at most 64 states are
// held, the least recently used evicted first.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include <boost/json/value.hpp>

#include "core/feed/byte_cursor.h"

namespace kova::feed {

struct ChainContractEntry {
  std::string root;
  std::string expiry;
  std::string option_type;
  double strike = 0;
};

struct QuoteBookContract {
  uint64_t root_index = 0;
  uint32_t expiry = 0;  // YYYYMMDD
  uint64_t strike_and_right = 0;
};

struct Bin2StreamState {
  std::vector<ChainContractEntry> chain_contracts;
  std::vector<QuoteBookContract> book_contracts;
  std::vector<std::string> book_roots;
  std::vector<std::string> quote_symbols;
  uint64_t last_use = 0;
};

inline constexpr size_t kMaxBin2Streams = 64;

// The decoding states by stream key (`bin2_stream_table`), owned by the live
// loop's thread. Not thread-safe.
class Bin2Streams {
 public:
  bool known(const std::string& key) const { return states_.count(key) != 0; }
  Bin2StreamState* state(const std::string& key);
  std::optional<Bin2StreamState> insert(const std::string& key, Bin2StreamState state);
  // The key of the state with the smallest last use.
  std::optional<std::string> oldest() const;
  std::optional<Bin2StreamState> remove(const std::string& key);
  size_t size() const { return states_.size(); }
  uint64_t use_counter = 0;

 private:
  std::unordered_map<std::string, Bin2StreamState> states_;
};

// One row of a quote book (kind 3).
struct QuoteBookRow {
  std::string root;
  std::string source;  // "tape" or "chain"
  uint64_t strike_key = 0;  // thousandths of a dollar
  double bid = 0;
  double ask = 0;
  uint64_t bid_size = 0;
  uint64_t ask_size = 0;
  int64_t second_time = 0;
  int64_t time = 0;
  uint32_t expiry = 0;  // YYYYMMDD
  bool right = false;   // true = put
  bool operator==(const QuoteBookRow&) const = default;
};

// The decoded content of a market frame: the JSON message of kinds 1 and 2,
// or the rows of a quote book.
struct MarketFrame {
  uint8_t kind = 0;
  std::string key;
  std::variant<boost::json::value, std::vector<QuoteBookRow>> content;
};

// Reads a whole market frame: header, optional inflate (at most 64 MiB of
// output), state creation or reset, and the body by kind. `today` is the UTC
// day number for the chain rows' days left. Errors: "not a bin2 message",
// "short", "text", "varint too long", "deflate", "channel" and the body
// decoders' texts. A table update applied before an error stays applied.
FeedResult<MarketFrame> decode_bin2_market_frame(std::span<const uint8_t> frame, Bin2Streams& streams,
                                                 int64_t today);

// A bin2 number over one cursor: a varint v; v == 7 reads a little-endian
// double from the same cursor; low three bits 7 otherwise "number".
FeedResult<double> read_bin2_number(ByteCursor& c);

// Kind 1: chain rows as the legacy named-column message.
FeedResult<boost::json::value> decode_bin2_chain_row(ByteCursor& body, Bin2StreamState& state,
                                                     const std::string& key, bool snapshot,
                                                     int64_t today);
struct ChainRowValues {
  const ChainContractEntry* contract = nullptr;
  double totals[6] = {};
  double baselines[6] = {};
  double last = 0;
  double underlying = 0;
  double open_interest = 0;
};
boost::json::value build_legacy_chain_row(const ChainRowValues& row, int64_t today);
std::string trim_decimal_zeros(std::string text);
std::string chain_strike_text(double k);

// Kind 2: quotes and bars as the JSON market message.
FeedResult<boost::json::value> decode_bin2_quotes(ByteCursor& body, Bin2StreamState& state,
                                                  const std::string& key, bool snapshot);
// Kind 3: the quote book's rows.
FeedResult<std::vector<QuoteBookRow>> decode_bin2_quote_book(ByteCursor& body, Bin2StreamState& state);
// Up to `count` owned texts.
FeedResult<std::vector<std::string>> read_text_list(ByteCursor& c, uint64_t count);

}  // namespace kova::feed
