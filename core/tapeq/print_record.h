#pragma once
// Single prints as the tape queries hand them out, and the small pieces every
// tape query shares: time and money conversions and the row walk over a
// ticker's chunks.

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/tape/store.h"

namespace kova::tapeq {

// One print with an absolute time, readable contract texts and dollars.
struct TapePrintRecord {
  std::optional<double> bid;
  std::optional<double> ask;
  std::string contract;  // root padded to 6, YYMMDD, C/P, strike × 1000 in 8+ digits
  std::string expiry;    // YYYY-MM-DD
  std::shared_ptr<const std::string> ticker;
  int64_t time_ms = 0;
  double strike = 0;
  double price = 0;
  double premium = 0;
  std::optional<uint16_t> code9;
  uint32_t size = 0;
  uint32_t sequence = 0;
  std::optional<uint8_t> code8;
  uint16_t time_micros = 0;  // 0-999 past time_ms
  bool is_put = false;
  uint8_t side = 0;  // 0 bought, 1 sold, 2 mid
};

TapePrintRecord print_record_from_row(const tape::TapeStore& store,
                                      std::shared_ptr<const std::string> ticker,
                                      uint64_t contract_key, const tape::OptionPrint& row);

// Builds records of one ticker, writing each contract's texts once.
class PrintRecordBuilder {
 public:
  PrintRecordBuilder(const tape::TapeStore& store, std::shared_ptr<const std::string> ticker)
      : store_(store), ticker_(std::move(ticker)) {}
  TapePrintRecord operator()(uint64_t contract_key, const tape::OptionPrint& row);

 private:
  const tape::TapeStore& store_;
  std::shared_ptr<const std::string> ticker_;
  std::unordered_map<uint64_t, std::pair<std::string, std::string>> texts_;  // contract, expiry
};

// "YYYY-MM-DD" of a day number.
std::string expiry_text(int64_t day);

// The tape's newest print in epoch ms; none while the tape holds no day.
std::optional<int64_t> tape_as_of(const tape::TapeStore& store);

// The tape's newest print as an offset (0 when before the epoch).
uint64_t tape_now_offset(const tape::TapeStore& store);

// round(dollars × 100), halves away from zero, saturating; NaN gives 0.
int64_t cents_from_dollars(double dollars);

// The side index of a row word: 0 bought, 1 sold, 2 mid.
inline unsigned row_side(uint64_t word) {
  const unsigned s = static_cast<unsigned>((word >> 8) & 3);
  return s > 2 ? 2 : s;
}

// Calls `fn(chunk, row)` for every row with lo ≤ time < hi of a time-ordered
// chunk list; chunks wholly before lo are skipped by binary search and the
// walk stops at the first chunk starting at or after hi.
template <class Fn>
void for_rows_between(const std::vector<tape::SharedChunk>& chunks, uint64_t lo, uint64_t hi,
                      Fn&& fn) {
  if (lo >= hi) return;
  size_t first = 0, last = chunks.size();
  while (first < last) {  // first chunk whose last row time ≥ lo
    const size_t mid = first + (last - first) / 2;
    const auto& c = *chunks[mid];
    if (c.empty() || tape::row_time_us(c, c.rows() - 1) < lo)
      first = mid + 1;
    else
      last = mid;
  }
  for (size_t i = first; i < chunks.size(); ++i) {
    const tape::TapeChunk& c = *chunks[i];
    if (c.empty()) continue;
    if (tape::row_time_us(c, 0) >= hi) break;
    const size_t a = tape::first_row_at_or_after(c, lo);
    const size_t b = tape::first_row_at_or_after(c, hi);
    for (size_t r = a; r < b; ++r) fn(c, r);
  }
}

}  // namespace kova::tapeq
