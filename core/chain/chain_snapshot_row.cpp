#include "core/chain/chain_snapshot_row.h"

#include <cmath>

#include <boost/json.hpp>

namespace kova {

namespace {

std::optional<int64_t> snapshot_int(const boost::json::object& o, std::string_view key) {
  const boost::json::value* v = o.if_contains(key);
  if (!v) return std::nullopt;
  if (v->is_int64()) return v->get_int64();
  if (v->is_uint64() && v->get_uint64() <= static_cast<uint64_t>(INT64_MAX)) return static_cast<int64_t>(v->get_uint64());
  return std::nullopt;
}

uint64_t snapshot_size(const boost::json::object& o, std::string_view key) {
  const boost::json::value* v = o.if_contains(key);
  if (!v) return 0;
  if (v->is_uint64()) return v->get_uint64();
  if (v->is_int64() && v->get_int64() >= 0) return static_cast<uint64_t>(v->get_int64());
  return 0;
}

}  // namespace

std::optional<double> finite_number_field(const boost::json::object& object, std::string_view key) {
  const boost::json::value* v = object.if_contains(key);
  if (!v) return std::nullopt;
  double x = 0;
  if (v->is_double()) x = v->get_double();
  else if (v->is_int64()) x = static_cast<double>(v->get_int64());
  else if (v->is_uint64()) x = static_cast<double>(v->get_uint64());
  else return std::nullopt;
  if (!std::isfinite(x)) return std::nullopt;
  return x;
}

std::optional<ChainSnapshotRow> parse_chain_snapshot_row(const boost::json::value& value) {
  const boost::json::object* o = value.if_object();
  if (!o) return std::nullopt;
  const boost::json::value* expiry = o->if_contains("expiry");
  if (!expiry || !expiry->is_string()) return std::nullopt;
  std::string date;
  for (char c : expiry->get_string())
    if (c != '-') date.push_back(c);
  if (date.size() < 8 || (date.size() > 8 && (static_cast<unsigned char>(date[8]) & 0xC0) == 0x80)) return std::nullopt;
  std::string_view digits = std::string_view(date).substr(0, 8);
  if (digits.starts_with('+')) digits.remove_prefix(1);
  uint32_t number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<uint32_t>(c - '0');
  }
  ChainSnapshotRow row;
  row.expiry = number;
  const boost::json::value* root = o->if_contains("root");
  if (!root || !root->is_string()) return std::nullopt;
  row.root = std::string(root->get_string());
  const auto strike = finite_number_field(*o, "strike");
  if (!strike) return std::nullopt;
  const double milli = std::round(*strike * 1000);
  row.strike_milli = milli <= 0 ? 0 : milli >= 18446744073709551615.0 ? UINT64_MAX : static_cast<uint64_t>(milli);
  const boost::json::value* type = o->if_contains("type");
  row.is_put = type && type->is_string() && type->get_string() == "P";
  const auto bid = finite_number_field(*o, "bid");
  const auto ask = finite_number_field(*o, "ask");
  if (!bid || !ask) return std::nullopt;
  row.bid = *bid;
  row.ask = *ask;
  row.bid_size = snapshot_size(*o, "bid_size");
  row.ask_size = snapshot_size(*o, "ask_size");
  const auto t = snapshot_int(*o, "t");
  const auto as_of = snapshot_int(*o, "as_of");
  if (!t || !as_of) return std::nullopt;
  row.t = *t;
  row.as_of = *as_of;
  const boost::json::value* src = o->if_contains("src");
  row.source = src && src->is_string() && src->get_string() == "chain" ? "chain" : "tape";
  return row;
}

}  // namespace kova
