#pragma once
// A family book: one member root's option chain in compact columns, as the
// gateway pushes it inside a family's book document. Per expiry its
// contracts follow each other in columns of little-endian numbers packed into
// base64 text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/fwd.hpp>
#include <tl/expected.hpp>

namespace kova {

struct FamilyBookContract {
  bool has_iv = false;
  double iv = 0;          // fraction a year
  double strike = 0;      // dollars
  uint32_t open_interest = 0;
  uint16_t expiry_index = 0;
  bool is_put = false;
};

struct FamilyBook {
  std::optional<double> spot;
  std::optional<int64_t> spot_ms;
  std::string root;
  std::string oi_date;
  std::vector<std::string> expiries;
  std::vector<std::optional<int64_t>> iv_ms;
  std::vector<FamilyBookContract> contracts;
  double mult = 100;
  int64_t oi_ms = 0;
};

// The most contracts one book may hold.
inline constexpr uint64_t kFamilyBookMaxContracts = 10'000'000;

// One book, or the first failing check's word: "root", "expiries", "n"
// (also for a total above `kFamilyBookMaxContracts`), "column", "base64",
// "column length".
tl::expected<FamilyBook, std::string> parse_family_book(const boost::json::value& value);

// The decoded bytes of a column of `count` values of `width` bytes.
tl::expected<std::string, std::string> family_book_column(const boost::json::object& book, std::string_view key,
                                                          uint64_t count, uint64_t width);

// Per element: an integer within the signed 64-bit range, else empty.
std::vector<std::optional<int64_t>> iv_ms_list(const boost::json::array& list);

}  // namespace kova
