#pragma once
// The one tolerant reader of the platform's option-chain answers, whose
// column names differ between sources ("Strike" or "strike", implied
// volatility in percent or as a fraction), the contract key that joins chain
// contracts with tape prints, and the stable fingerprint of a text. Pure;
// any thread.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/fwd.hpp>

namespace kova {

// One contract row of a chain answer.
struct ChainRow {
  bool iv_known = false;
  double iv = 0;  // a fraction (0.25 = 25 %); 0 when not known
  int64_t expiry_day = 0;  // days since 1970-01-01
  double strike = 0;       // dollars, above 0
  double open_interest = 0;
  double volume = 0;
  double gamma = 0;
  double delta = 0;
  double vega = 0;   // per volatility point
  double theta = 0;  // per day
  double mid = 0;    // 0 when neither given nor derivable from bid and ask
  uint8_t right = 0;  // 0 call, 1 put
};

struct ChainAnswer {
  std::vector<ChainRow> rows;  // answer order
  double underlying_price = 0;  // median (upper middle) of the rows' prices; 0 when none
  std::string stamp;            // "timestamp", else "snapshot_ts"; empty when absent
};

// The first of `keys` present in the object with a usable number: a number
// as it is; a text with its commas removed and white space trimmed, read as
// a decimal or exponent number (an unreadable text moves on to the next key);
// other kinds move on. A non-finite value ends the search with none.
std::optional<double> json_first_present_key(const boost::json::value& value,
                                             std::initializer_list<std::string_view> keys);

// The stored text of the first of `keys` whose value is a text that is not
// blank; empty when none is or the value is not an object.
std::string json_object_get(const boost::json::value& value, std::initializer_list<std::string_view> keys);

// Rows of the answer's "data" list; rows without a positive strike, a
// readable expiry date or a call/put type are skipped.
ChainAnswer parse_chain_answer(const boost::json::value& answer);

// Contract key shared with the tape: expiry day << 33 | right << 32 | strike
// in thousandths. None when the day lies outside 0..65,535 or the rounded
// thousandths outside 1..4,294,967,295 (or not a number).
std::optional<uint64_t> chain_contract_key(int64_t expiry_day, uint8_t right, double strike);

inline int64_t contract_key_day(uint64_t key) { return static_cast<int64_t>(key >> 33); }
inline bool contract_key_is_put(uint64_t key) { return ((key >> 32) & 1) != 0; }
inline double contract_key_strike(uint64_t key) { return static_cast<double>(key & 0xFFFF'FFFFu) / 1000.0; }

// SipHash-1-3 with zero keys over the text's bytes and one 0xFF byte: the
// same value in every run.
uint64_t text_fingerprint(std::string_view text);

}  // namespace kova
