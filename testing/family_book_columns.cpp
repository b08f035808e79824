#include "testing/family_book_columns.h"

#include <cmath>

#include <boost/json.hpp>

#include "core/base/base64.h"

namespace kova {

namespace {

template <class T>
std::string le_column(const std::vector<T>& values) {
  std::string bytes;
  for (T v : values) {
    using U = std::make_unsigned_t<T>;
    const U u = static_cast<U>(v);
    for (size_t i = 0; i < sizeof(T); ++i) bytes.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
  }
  return base64_encode(bytes, Base64Alphabet::standard, Base64Padding::without);
}

}  // namespace

std::string base64_i32_column(const std::vector<int32_t>& values) { return le_column(values); }
std::string base64_u32_column(const std::vector<uint32_t>& values) { return le_column(values); }
std::string base64_u16_column(const std::vector<uint16_t>& values) { return le_column(values); }
std::string base64_u8_column(const std::vector<uint8_t>& values) { return le_column(values); }

boost::json::object family_book_json(const std::string& root, const std::vector<BookExpiry>& expiries, double mult) {
  boost::json::object o;
  o["root"] = root;
  boost::json::array dates, counts;
  std::vector<int32_t> k;
  std::vector<uint8_t> p;
  std::vector<uint32_t> oi;
  std::vector<uint16_t> iv;
  for (const BookExpiry& e : expiries) {
    dates.emplace_back(e.date);
    counts.emplace_back(static_cast<uint64_t>(e.contracts.size()));
    for (const BookContract& c : e.contracts) {
      k.push_back(static_cast<int32_t>(std::llround(c.strike * 1000)));
      p.push_back(c.put ? 1 : 0);
      oi.push_back(c.oi);
      iv.push_back(static_cast<uint16_t>(std::llround(c.iv * 10000)));
    }
  }
  o["expiries"] = std::move(dates);
  o["n"] = std::move(counts);
  o["k"] = base64_i32_column(k);
  o["p"] = base64_u8_column(p);
  o["oi"] = base64_u32_column(oi);
  o["iv"] = base64_u16_column(iv);
  o["mult"] = mult;
  return o;
}

boost::json::object family_book_doc(const std::string& family, const std::vector<boost::json::object>& members) {
  boost::json::object o;
  o["ok"] = true;
  o["family"] = family;
  o["max_dte"] = 45;
  boost::json::array list;
  for (const auto& m : members) list.emplace_back(m);
  o["members"] = std::move(list);
  return o;
}

}  // namespace kova
