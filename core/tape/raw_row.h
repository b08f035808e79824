#pragma once
// JSON print rows: the loose record of one row as the platform wrote it, and
// its conversion into the print the tape ingests.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/tape/store.h"

namespace boost::json {
class value;
}

namespace kova::tape {

struct RowOther {
  bool operator==(const RowOther&) const = default;
};

// null (absent), text, negative integer, non-negative integer, float, other.
using RowValue = std::variant<std::monostate, std::string, int64_t, uint64_t, double, RowOther>;

enum class RawField : uint8_t {
  timestamp,
  ticker,
  contract,
  expiry,
  strike,
  option_type,
  side,
  size,
  price,
  premium,
  dte,
  oi,
  bid,
  ask,
  trade_condition,
  trade_sequence,
  trade_exchange,
  n
};
inline constexpr size_t kRawFieldCount = 18;
extern const std::array<const char*, kRawFieldCount> kRawFieldNames;

struct RawRow {
  std::array<RowValue, kRawFieldCount> fields;
  const RowValue& operator[](RawField f) const { return fields[static_cast<size_t>(f)]; }
  RowValue& operator[](RawField f) { return fields[static_cast<size_t>(f)]; }
};

// The same row with its texts borrowed from the caller's buffer, which must
// outlive it: a reader of the wire can fill one without copying a byte.
using RowValueRef = std::variant<std::monostate, std::string_view, int64_t, uint64_t, double, RowOther>;
struct RawRowRef {
  std::array<RowValueRef, kRawFieldCount> fields;
  const RowValueRef& operator[](RawField f) const { return fields[static_cast<size_t>(f)]; }
  RowValueRef& operator[](RawField f) { return fields[static_cast<size_t>(f)]; }
};
RawRowRef raw_row_ref(const RawRow& row);

// Fills a RawRow from a parsed JSON value by exact key names; a value that is
// not an object gives a row of absent fields. Never fails.
RawRow read_raw_print_row(const boost::json::value& value);

// What a row says about its contract, checked and normalised exactly as
// `raw_row_to_print` does; none when the ticker is not 1-12 bytes or the option
// type is not C or P.
struct RowContract {
  std::string ticker;    // white space trimmed, upper-cased
  std::string contract;  // white space removed, upper-cased
  uint8_t right = 0;     // 0 call, 1 put
  double strike = 0;     // 0 when absent or not above 0
  std::optional<int64_t> expiry_day;
};
std::optional<RowContract> raw_row_contract(const RawRow& row);

// Checks and normalises a row; none when it cannot be used (unreadable time,
// ticker not 1-12 bytes, option type not C or P, size outside 1 … 10^9,
// premium outside 0 … 10^13 dollars).
std::optional<IncomingPrint> raw_row_to_print(const RawRow& row);

// The same conversion written over `out`, whose texts keep their capacity;
// every field is set when it gives true. False when the row is refused, and
// `out` is then left part-written.
bool raw_row_to_print_into(const RawRowRef& row, IncomingPrint& out);

// The expiry day of a number: a whole number such as 20260116.0 reads as the
// date its digits spell (YYYYMMDD); any other number gives none.
std::optional<int64_t> display_text_epoch_day(double value);

}  // namespace kova::tape
