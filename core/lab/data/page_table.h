#pragma once
// The small codecs of the history bundle: a page's table, the stored form of
// a downloaded chunk, the date and time texts of the bundle, and the
// coverage of one dataset in the platform's catalogue.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

namespace kova::lab {

// Named columns and rows of JSON cells, in page order.
struct PageTable {
  std::vector<std::string> columns;
  std::vector<boost::json::array> rows;
};

// A downloaded chunk of the bundle; shared and never changed once made.
struct HistoryChunk {
  PageTable table;
  int64_t pulled_ms = 0;  // when its download began
  bool partial = false;   // the platform held the part only up to a day before the chunk's end
  // The first 8 bytes of the SHA-256 of history_chunk_json(*this), set by
  // the download when it keeps the chunk, so a kept chunk is not written
  // out again for every study's fingerprint.
  std::array<uint8_t, 8> record_digest{};
};

// "columns" (strings; other elements give "") and "rows" (array elements
// only) of an object; anything else gives empty parts. Never fails.
PageTable read_page_table(const boost::json::value& page);

// Compact JSON with exactly "columns", "partial", "pulled_ms" and "rows", in
// that order; empty when it cannot be written.
std::string history_chunk_json(const HistoryChunk& chunk);

// "YYYY-MM-DD" (a sign may stand for a leading digit of each field; the
// month 1-12 and day 1-31 are not checked against each other, so 2025-02-30
// is 2025-03-02). At least 10 bytes; byte 10, when present, must begin a
// character. Nothing for any other text.
std::optional<int64_t> parse_ymd_date(std::string_view text);

// A date as above, optionally followed by " " or "T", hours and minutes
// (HH:MM, the separator not looked at) and ":SS", read as UTC; anything after
// the 19th byte is ignored. Hours, minutes and seconds are not range-checked.
std::optional<int64_t> parse_date_ms(std::string_view text);

// catalogue → "datasets" → dataset → "coverage" → symbol as an object with
// "from", "to", "sessions" and "gaps"; null when any step is missing.
boost::json::value dataset_coverage(const boost::json::value* catalogue, std::string_view dataset,
                                    std::string_view symbol);

}  // namespace kova::lab
