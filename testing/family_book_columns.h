#pragma once
// Builds pushed family-book documents for tests: each column as the gateway
// packs it (little-endian numbers in base64, padding dropped).

#include <cstdint>
#include <string>
#include <vector>

#include <boost/json/object.hpp>

namespace kova {

struct BookContract {
  double strike = 0;   // dollars
  bool put = false;
  uint32_t oi = 0;
  double iv = 0;       // fraction a year; 0 = none
};

struct BookExpiry {
  std::string date;  // "YYYY-MM-DD"
  std::vector<BookContract> contracts;
};

// Little-endian base64 columns: 4-byte signed strikes in thousandths.
std::string base64_i32_column(const std::vector<int32_t>& values);
std::string base64_u32_column(const std::vector<uint32_t>& values);
std::string base64_u16_column(const std::vector<uint16_t>& values);
std::string base64_u8_column(const std::vector<uint8_t>& values);

// One member book {"root","expiries","n","k","p","oi","iv", ...}.
boost::json::object family_book_json(const std::string& root, const std::vector<BookExpiry>& expiries,
                                     double mult = 100);
// The family document {"ok": true, "family", "max_dte": 45, "members": [...]}.
boost::json::object family_book_doc(const std::string& family, const std::vector<boost::json::object>& members);

}  // namespace kova
