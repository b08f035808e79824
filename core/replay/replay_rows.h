#pragma once
// The recorded rows of a minute file: the line reader over a gzip or plain
// file, the check that makes a line a row, and the per-subscription filter
// the replay applies in place of the gateway's.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/fwd.hpp>

namespace kova::replay {

inline constexpr size_t kMaxRowBytes = 16'384;

// The row's `live_ms` when the (trimmed) line is a row: at most 16,384
// bytes, "{…}", and the first "\"live_ms\":" followed at once by digits
// forming a number above 1,500,000,000,000 that fits 64 bits.
std::optional<int64_t> replay_row_live_ms(std::string_view line);

// Text lines of one minute file. Bytes starting 0x1F 0x8B are gunzipped as
// they are read (output bounded per read); anything else is read as plain
// text. A line never holds more than 16,385 bytes: the rest of a longer line
// is discarded up to its newline (it then fails the row check).
class MinuteLineReader {
 public:
  explicit MinuteLineReader(std::shared_ptr<const std::string> bytes);
  ~MinuteLineReader();
  MinuteLineReader(MinuteLineReader&&) noexcept;
  MinuteLineReader& operator=(MinuteLineReader&&) noexcept;
  // The next line without its newline; none at the end or after a read
  // error (a broken gzip stream ends the file).
  std::optional<std::string_view> next_line();
  uint64_t byte_count() const;
  bool failed() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The gateway's filter of a tape subscription, applied by the replay.
struct ReplayRowFilter {
  std::optional<std::vector<std::string>> symbols;
  double min_premium = 0;
  std::optional<std::string> side;  // "Ask", "Bid" or "Mid"
  std::optional<std::string> type;  // "C" or "P"
  std::string contract;
  bool empty() const;
};

ReplayRowFilter replay_filter_from_params(const boost::json::object* params);
bool replay_row_passes(const ReplayRowFilter& filter, std::string_view row);

}  // namespace kova::replay
