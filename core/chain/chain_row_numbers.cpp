#include "core/chain/chain_row_numbers.h"

#include <boost/json/value.hpp>

#include "core/json/fields.h"
#include "core/text/symbol_text.h"
#include "core/time/gex_dates.h"

namespace kova {

ChainRowNumbers parse_chain_row(const boost::json::value& row) {
  ChainRowNumbers r;
  const boost::json::object* object = row.if_object();
  if (!object) return r;
  std::string expiry = json_field_text(row, "Expiry Date");
  if (expiry.empty())
    if (const auto* alt = object->if_contains("expiry_date"); alt && alt->is_string())
      expiry = std::string(alt->get_string());
  r.expiry = parse_chain_date(expiry);
  std::string type = json_field_text(row, "Option Type");
  if (type.empty()) type = json_field_text(row, "option_type");
  r.is_call = !type.empty() && ascii_upper(type.front()) == 'C';
  r.strike = json_first_number(row, {"Strike", "strike", "Strike Price"});
  const double gamma = json_first_number(row, {"Gamma", "gamma"});
  r.gamma = gamma > 1e-12 ? gamma : 0;
  r.open_interest = json_first_number(row, {"Open Interest", "OpenInterest", "open_interest"});
  r.volume = json_first_number(row, {"Volume", "volume", "Vol", "vol"});
  r.delta = json_first_number(row, {"Delta"});
  r.underlying_price = json_first_number(row, {"Underlying Price", "underlying_price"});
  const double mid = json_first_number(row, {"Mid", "mid"});
  r.mid = mid > 0 ? mid : (json_first_number(row, {"Bid", "bid"}) + json_first_number(row, {"Ask", "ask"})) * 0.5;
  return r;
}

std::vector<ChainRowNumbers> parse_chain_row_keys(std::span<const boost::json::value> rows) {
  std::vector<ChainRowNumbers> out;
  out.reserve(rows.size());
  for (const boost::json::value& row : rows) out.push_back(parse_chain_row(row));
  return out;
}

}  // namespace kova
