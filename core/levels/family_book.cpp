#include "core/levels/family_book.h"

#include <cmath>
#include <cstring>

#include <boost/json.hpp>

#include "core/base/base64.h"

namespace kova {

namespace {

std::optional<int64_t> book_signed_int(const boost::json::value* v) {
  if (!v) return std::nullopt;
  if (v->is_int64()) return v->get_int64();
  if (v->is_uint64() && v->get_uint64() <= static_cast<uint64_t>(INT64_MAX))
    return static_cast<int64_t>(v->get_uint64());
  return std::nullopt;
}

std::optional<double> book_number(const boost::json::value* v) {
  if (!v) return std::nullopt;
  if (v->is_double()) return v->get_double();
  if (v->is_int64()) return static_cast<double>(v->get_int64());
  if (v->is_uint64()) return static_cast<double>(v->get_uint64());
  return std::nullopt;
}

uint32_t book_u32(const std::string& bytes, size_t i) {
  uint32_t v = 0;
  std::memcpy(&v, bytes.data() + i * 4, 4);  // little-endian hosts only
  return v;
}

uint16_t book_u16(const std::string& bytes, size_t i) {
  uint16_t v = 0;
  std::memcpy(&v, bytes.data() + i * 2, 2);
  return v;
}

}  // namespace

std::vector<std::optional<int64_t>> iv_ms_list(const boost::json::array& list) {
  std::vector<std::optional<int64_t>> out;
  out.reserve(list.size());
  for (const boost::json::value& v : list) out.push_back(book_signed_int(&v));
  return out;
}

tl::expected<std::string, std::string> family_book_column(const boost::json::object& book, std::string_view key,
                                                          uint64_t count, uint64_t width) {
  const boost::json::value* v = book.if_contains(key);
  if (!v || !v->is_string()) return tl::unexpected(std::string("column"));
  const boost::json::string& text = v->get_string();
  auto bytes = base64_decode(std::string_view(text.data(), text.size()), Base64Alphabet::standard,
                             Base64Strictness::loose_end);
  if (!bytes) return tl::unexpected(std::string("base64"));
  if (bytes->size() != count * width) return tl::unexpected(std::string("column length"));
  return std::move(*bytes);
}

tl::expected<FamilyBook, std::string> parse_family_book(const boost::json::value& value) {
  const auto err = [](const char* word) { return tl::unexpected(std::string(word)); };
  const boost::json::object* o = value.if_object();
  if (!o) return err("root");
  const boost::json::value* root = o->if_contains("root");
  if (!root || !root->is_string()) return err("root");
  FamilyBook book;
  book.root = std::string(root->get_string());

  const boost::json::value* expiries = o->if_contains("expiries");
  if (!expiries || !expiries->is_array()) return err("expiries");
  for (const boost::json::value& e : expiries->get_array()) {
    if (!e.is_string()) return err("expiries");
    book.expiries.emplace_back(e.get_string());
  }

  const boost::json::value* n = o->if_contains("n");
  if (!n || !n->is_array()) return err("n");
  const boost::json::array& counts = n->get_array();
  if (counts.size() != book.expiries.size() || counts.size() >= 65'536) return err("n");
  std::vector<uint64_t> per_expiry;
  per_expiry.reserve(counts.size());
  uint64_t total = 0;
  for (const boost::json::value& c : counts) {
    uint64_t k = 0;
    if (c.is_uint64()) {
      k = c.get_uint64();
    } else if (c.is_int64() && c.get_int64() >= 0) {
      k = static_cast<uint64_t>(c.get_int64());
    } else {
      return err("n");
    }
    // A count beyond the cap fails before any sum could wrap.
    if (k > kFamilyBookMaxContracts || total + k > kFamilyBookMaxContracts) return err("n");
    total += k;
    per_expiry.push_back(k);
  }

  auto strikes = family_book_column(*o, "k", total, 4);
  if (!strikes) return tl::unexpected(strikes.error());
  auto puts = family_book_column(*o, "p", total, 1);
  if (!puts) return tl::unexpected(puts.error());
  auto oi = family_book_column(*o, "oi", total, 4);
  if (!oi) return tl::unexpected(oi.error());
  auto iv = family_book_column(*o, "iv", total, 2);
  if (!iv) return tl::unexpected(iv.error());

  book.contracts.reserve(total);
  size_t i = 0;
  for (size_t e = 0; e < per_expiry.size(); ++e) {
    for (uint64_t k = 0; k < per_expiry[e]; ++k, ++i) {
      FamilyBookContract c;
      const uint16_t iv_units = book_u16(*iv, i);
      c.has_iv = iv_units != 0;
      c.iv = iv_units / 10000.0;
      c.strike = static_cast<int32_t>(book_u32(*strikes, i)) / 1000.0;
      c.open_interest = book_u32(*oi, i);
      c.expiry_index = static_cast<uint16_t>(e);
      c.is_put = (*puts)[i] != 0;
      book.contracts.push_back(c);
    }
  }

  if (const boost::json::value* v = o->if_contains("iv_ms"); v && v->is_array()) {
    book.iv_ms = iv_ms_list(v->get_array());
  } else {
    book.iv_ms.assign(book.expiries.size(), std::nullopt);
  }
  if (const auto mult = book_number(o->if_contains("mult")); mult && *mult > 0) book.mult = *mult;
  if (const auto spot = book_number(o->if_contains("spot")); spot && std::isfinite(*spot) && *spot > 0)
    book.spot = *spot;
  book.spot_ms = book_signed_int(o->if_contains("spot_ms"));
  book.oi_ms = book_signed_int(o->if_contains("oi_ms")).value_or(0);
  if (const boost::json::value* v = o->if_contains("oi_date"); v && v->is_string())
    book.oi_date = std::string(v->get_string());
  return book;
}

}  // namespace kova
