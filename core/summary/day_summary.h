#pragma once
// The platform's day summary frame ("MDY1"): per contract the day's totals by
// side, per ticker a table of premium by minute. Decoding is a pure function
// from the frame's bytes to a `DaySummary` or one refusal text; it never reads
// past the frame and never inflates beyond the header's stated size (at most
// 192 MiB).
//
// Frame: "MDY1", u32 big-endian header length H (≤ 65,536), H bytes of JSON
// header, then the raw-deflated body (little-endian counts, name lists split
// at line feeds, planar columns of 2- or 4-byte values).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

namespace kova::summary {

inline constexpr uint32_t kMaxHeaderBytes = 65'536;
inline constexpr uint64_t kMaxBodyBytes = 201'326'592;
inline constexpr uint64_t kBodyReserve = 33'554'432;

struct Sessions {
  std::optional<int64_t> overnight_from_ms;
  std::optional<int64_t> regular_from_ms;
  std::optional<int64_t> regular_to_ms;
};

struct Header {
  uint32_t v = 0;
  std::string id;
  std::string day;
  uint64_t head_n = 0;
  std::string epoch;
  int64_t built_ms = 0;
  bool complete = false;
  std::optional<int64_t> since_ms;
  double floor = 0;
  uint64_t contracts = 0;
  uint64_t raw_bytes = 0;
  std::vector<std::string> fields;
  std::vector<std::string> minute_fields;
  double minute_min_prem = 0;
  std::optional<int64_t> from_ms;
  std::optional<std::string> session_date;
  std::optional<Sessions> sessions;
  std::optional<std::string> session;
  std::optional<std::string> which;
  std::optional<bool> holes;
  std::optional<bool> final_;
};

// Columns of the contract totals, in the order of "fields".
enum TotalColumn { ask_size, bid_size, mid_size, ask_prem, bid_prem, mid_prem, prints };
// Columns of the minute table, in the order of "minute_fields".
enum MinuteColumn { call_ask_prem, call_bid_prem, put_ask_prem, put_bid_prem };

struct ContractEntry {
  uint32_t root = 0;  // index into `roots`
  uint64_t key = 0;   // expiry day << 33 | put << 32 | strike in thousandths
};

struct DaySummary {
  Header header;
  std::vector<std::string> roots;
  std::vector<std::optional<ContractEntry>> contract_entries;
  std::array<std::vector<uint32_t>, 7> totals;
  std::vector<std::string> minute_names;
  std::vector<uint32_t> minute_counts;
  std::vector<uint16_t> minute_of_day;
  std::array<std::vector<uint32_t>, 4> minute_values;
};

struct HeaderAndBody {
  Header header;
  std::span<const uint8_t> body;
};

// Texts: "not a day summary", "the header is cut or too long", "the header is
// not readable", "a day summary version this terminal does not read", "the
// summary's columns are not the ones this terminal reads", "the header's
// numbers are out of range".
tl::expected<HeaderAndBody, std::string> read_day_summary_header(std::span<const uint8_t> frame);

// The header's texts, then the body's: "the body does not inflate", "the body
// is larger than its header says", "the body is cut short", "a count is larger
// than the body", "a name list is not text", "the root list does not match its
// count", "the other contracts do not match their count", "the columns are cut
// short", "a contract names a root or side that does not exist", "the minute
// table's names do not match their count", "the minute rows do not add up",
// "a minute outside the day", "bytes left over after the body".
tl::expected<DaySummary, std::string> decode_day_summary(std::span<const uint8_t> frame);

// The day number of a YYMMDD value (year 2000 + YY), refused when it is not a
// real date (30 February) or above 999,999.
std::optional<int64_t> yymmdd_epoch_day(uint64_t v);

// An option symbol: root (1-12 bytes after trailing white space goes), YYMMDD,
// C or P, eight digits of strike in thousandths. Gives (root, contract key).
std::optional<std::pair<std::string, uint64_t>> parse_option_symbol(std::string_view text);

// 20,469 gives "2026-01-16".
std::string epoch_day_ymd(int64_t day);
// The UTC time of day, "HH:MM:SS"; -1 gives "23:59:59".
std::string utc_hms_text(int64_t ms);

}  // namespace kova::summary
