#pragma once
// The address of a device-answered read: "core:<kind>?<key>=<value>&...".
// Keys and values are borrowed from the path exactly as they stand: no
// percent-decoding, trimming or case folding.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <string>
#include <tl/expected.hpp>

namespace kova::local {

// Argument map; a key given twice keeps its last value.
class CoreArgs {
 public:
  void set(std::string_view key, std::string_view value);
  std::optional<std::string_view> get(std::string_view key) const;
  size_t size() const { return items_.size(); }

 private:
  std::vector<std::pair<std::string_view, std::string_view>> items_;
};

struct LocalRequest {
  std::string_view kind;
  CoreArgs args;
};

// Drops a leading "core:" (when the path is longer than 4 bytes), splits the
// kind at the first "?" and the query at every "&"; a piece without "=" is
// ignored, an empty value kept.
LocalRequest parse_core_path(std::string_view path);

// Integer argument: optional sign and decimal digits within 64 bits, else
// the default (also for absent, empty or a lone sign).
int64_t int_arg_or(const CoreArgs& args, std::string_view key, int64_t fallback);
// Floating argument: a decimal floating-point text, else 0.0.
double float_arg_or_zero(const CoreArgs& args, std::string_view key);

struct WindowDay {
  bool operator==(const WindowDay&) const = default;
};
struct WindowLastSeconds {
  uint32_t seconds = 0;
  bool operator==(const WindowLastSeconds&) const = default;
};
struct WindowSince {
  int64_t ms = 0;
  bool operator==(const WindowSince&) const = default;
};
using TapeWindow = std::variant<WindowDay, WindowLastSeconds, WindowSince>;

// "since" (a valid signed integer) wins; else "win" as unsigned 32-bit
// seconds (optional "+"); absent, empty, "day" or anything else: the day.
TapeWindow window_from_args(const CoreArgs& args);

// The right of a contract: "c"/"call" a call, "p"/"put" a put (any letter
// case); anything else none.
std::optional<bool> put_from_text(std::string_view text);

// "expiry" (YYYY-MM-DD or YYYYMMDD), "strike" and "right" together; none when
// any is absent or invalid, the expiry lies outside 0..=65535 days or the
// strike × 1000 (rounded half away from zero) outside 1..=4,294,967,295.
std::optional<uint64_t> contract_key_from_args(const CoreArgs& args);

enum class StrikeGridMetric : uint8_t {
  contracts = 0,
  premium = 1,
  bought = 2,
  sold = 3,
  net_contracts = 4,
  bought_premium = 5,
  sold_premium = 6,
  net_premium = 7,
  prints = 8,
};
// Exact text; absent or any other text gives net_premium.
StrikeGridMetric metric_from_args(const CoreArgs& args);

enum class ContractOrder : uint8_t {
  premium = 0,
  contracts = 1,
  prints = 2,
  bought_premium = 3,
  sold_premium = 4,
  net_premium = 5,
  largest_print = 6,
};
ContractOrder parse_contract_order(std::optional<std::string_view> text);

// The default upper time bound of the tape kinds, epoch ms (2^61 / 1000).
inline constexpr int64_t kFarFutureMs = 2'305'843'009'213'693;

}  // namespace kova::local

namespace kova::local {

// The filter of the "prints" kind.
struct PrintsFilter {
  std::optional<uint64_t> contract;
  std::optional<uint64_t> expiry;  // days since 1970
  double min = 0;                  // dollars
  uint64_t n = 2000;               // 0 reads as 2,000; at most 50,000
  int32_t size = 0;
  bool newest = true;
  uint8_t right = 2;  // 0 calls, 1 puts, 2 both
  int8_t side = -1;   // −1 any, 0 bought, 1 sold, 2 mid
};

struct PrintsQuery {
  PrintsFilter filter;
  int64_t from_ms = 0;
  int64_t to_ms = kFarFutureMs;
};

// "expiry", "strike", "right", "side", "min", "size", "n", "newest", "last",
// "from", "to". `newest_print_ms` is the tape's newest print (none: no print
// yet). A "right" other than call or put (c, p, call, put in any case) is
// refused: a filter must never return the other right.
tl::expected<PrintsQuery, std::string> prints_query_from_args(
    const CoreArgs& args, std::optional<int64_t> newest_print_ms);

}  // namespace kova::local
