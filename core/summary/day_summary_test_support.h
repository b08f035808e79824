#pragma once
// An MDY1 encoder for tests: builds the body section by section from plain
// lists, so that a test can state a summary and then spoil one part of it.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/compress/raw_deflate.h"

namespace kova::summary::testing {

struct SummaryContract {
  uint16_t root = 0;
  uint32_t yymmdd = 260116;
  uint8_t side = 0;  // 0 call, 1 put
  uint32_t strike = 5'000'000;
};

struct SummaryParts {
  std::string header;  // JSON; `standard_header` gives a valid one
  std::vector<std::string> roots;
  std::vector<SummaryContract> contracts;
  std::vector<std::string> others;
  std::vector<std::array<uint32_t, 7>> totals;  // one per contract, then per other
  std::vector<std::string> minute_names;
  std::vector<uint32_t> minute_counts;
  std::vector<uint16_t> minutes;
  std::vector<std::array<uint32_t, 4>> minute_values;
};

inline std::string standard_header(const std::string& extra = "", const std::string& day = "2026-03-09",
                                   uint64_t head_n = 100, const std::string& epoch = "run-1") {
  return R"({"v":1,"day":")" + day + R"(","head_n":)" + std::to_string(head_n) +
         R"(,"epoch":")" + epoch +
         R"(","fields":["ask_size","bid_size","mid_size","ask_prem","bid_prem","mid_prem","prints"],)"
         R"("minute_fields":["call_ask_prem","call_bid_prem","put_ask_prem","put_bid_prem"])" +
         extra + "}";
}

inline void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline void put_planar(std::vector<uint8_t>& out, const std::vector<uint32_t>& values, int k) {
  for (int j = 0; j < k; ++j)
    for (uint32_t v : values) out.push_back(static_cast<uint8_t>(v >> (8 * j)));
}

inline std::string join_lines(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) out += (i ? "\n" : "") + names[i];
  return out;
}

inline std::vector<uint8_t> summary_body(const SummaryParts& s) {
  std::vector<uint8_t> b;
  const std::string roots = join_lines(s.roots), others = join_lines(s.others),
                    names = join_lines(s.minute_names);
  put32(b, static_cast<uint32_t>(s.roots.size()));
  put32(b, static_cast<uint32_t>(roots.size()));
  put32(b, static_cast<uint32_t>(s.contracts.size()));
  put32(b, static_cast<uint32_t>(s.others.size()));
  b.insert(b.end(), roots.begin(), roots.end());
  std::vector<uint32_t> root_col, expiry_col, strike_col;
  for (const auto& c : s.contracts) {
    root_col.push_back(c.root);
    expiry_col.push_back(c.yymmdd);
    strike_col.push_back(c.strike);
  }
  put_planar(b, root_col, 2);
  put_planar(b, expiry_col, 4);
  for (const auto& c : s.contracts) b.push_back(c.side);
  put_planar(b, strike_col, 4);
  put32(b, static_cast<uint32_t>(others.size()));
  b.insert(b.end(), others.begin(), others.end());
  for (int col = 0; col < 7; ++col) {
    std::vector<uint32_t> v;
    for (const auto& t : s.totals) v.push_back(t[col]);
    put_planar(b, v, 4);
  }
  put32(b, static_cast<uint32_t>(s.minute_names.size()));
  put32(b, static_cast<uint32_t>(names.size()));
  put32(b, static_cast<uint32_t>(s.minutes.size()));
  b.insert(b.end(), names.begin(), names.end());
  put_planar(b, s.minute_counts, 4);
  put_planar(b, std::vector<uint32_t>(s.minutes.begin(), s.minutes.end()), 2);
  for (int col = 0; col < 4; ++col) {
    std::vector<uint32_t> v;
    for (const auto& t : s.minute_values) v.push_back(t[col]);
    put_planar(b, v, 4);
  }
  return b;
}

// "MDY1", the header length, the header, the deflated body.
inline std::vector<uint8_t> summary_frame(const std::string& header, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> f = {'M', 'D', 'Y', '1'};
  const uint32_t h = static_cast<uint32_t>(header.size());
  for (int i = 3; i >= 0; --i) f.push_back(static_cast<uint8_t>(h >> (8 * i)));
  f.insert(f.end(), header.begin(), header.end());
  auto deflated = deflate_raw_fast(body);
  f.insert(f.end(), deflated->begin(), deflated->end());
  return f;
}

inline std::vector<uint8_t> summary_frame(const SummaryParts& s) {
  return summary_frame(s.header, summary_body(s));
}

}  // namespace kova::summary::testing
