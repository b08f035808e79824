#include "core/chain/chain_answer.h"

#include <algorithm>
#include <cmath>

#include <boost/json.hpp>

#include "core/base/hash.h"
#include "core/json/fields.h"
#include "core/text/white_space.h"
#include "core/time/date_text.h"

namespace kova {

namespace {

bool chain_text_ends_char(std::string_view text, size_t n) {
  // Byte n (when there is one) must start a character, so the first n bytes
  // end one.
  return n == text.size() || (static_cast<unsigned char>(text[n]) & 0xC0) != 0x80;
}

std::string ascii_upper_trimmed(std::string_view text) {
  std::string out(trim_white_space(text));
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

double chain_field_or_zero(const boost::json::value& row, std::initializer_list<std::string_view> keys) {
  return json_first_present_key(row, keys).value_or(0);
}

}  // namespace

std::optional<double> json_first_present_key(const boost::json::value& value,
                                             std::initializer_list<std::string_view> keys) {
  const auto* obj = value.if_object();
  if (!obj) return std::nullopt;
  for (auto key : keys) {
    const auto* field = obj->if_contains(key);
    if (!field) continue;
    std::optional<double> number;
    if (field->is_int64()) {
      number = static_cast<double>(field->get_int64());
    } else if (field->is_uint64()) {
      number = static_cast<double>(field->get_uint64());
    } else if (field->is_double()) {
      number = field->get_double();
    } else if (const auto* text = field->if_string()) {
      std::string plain;
      for (char c : *text) {
        if (c != ',') plain.push_back(c);
      }
      number = parse_float_text(trim_white_space(plain));
    }
    if (!number) continue;
    if (!std::isfinite(*number)) return std::nullopt;
    return number;
  }
  return std::nullopt;
}

std::string json_object_get(const boost::json::value& value, std::initializer_list<std::string_view> keys) {
  const auto* obj = value.if_object();
  if (!obj) return {};
  for (auto key : keys) {
    const auto* field = obj->if_contains(key);
    if (!field || !field->is_string()) continue;
    const std::string_view text = field->get_string();
    if (!trim_white_space(text).empty()) return std::string(text);
  }
  return {};
}

ChainAnswer parse_chain_answer(const boost::json::value& answer) {
  ChainAnswer out;
  const auto* obj = answer.if_object();
  if (!obj) return out;
  std::vector<double> underlyings;
  if (const auto* data = obj->if_contains("data"); data && data->is_array()) {
    const auto& list = data->get_array();
    out.rows.reserve(list.size());
    for (const auto& item : list) {
      const auto strike = json_first_present_key(item, {"Strike", "strike", "Strike Price"});
      if (!strike || !(*strike > 0)) continue;
      const std::string expiry = json_object_get(item, {"Expiry Date", "expiry_date", "Expiration Date", "expiryDate"});
      if (expiry.size() < 10 || !chain_text_ends_char(expiry, 10)) continue;
      const auto day = parse_date_epoch_day(std::string_view(expiry).substr(0, 10));
      if (!day) continue;
      const std::string type = ascii_upper_trimmed(json_object_get(item, {"Option Type", "option_type", "optionType", "Side"}));
      if (type.empty() || (type[0] != 'C' && type[0] != 'P')) continue;
      if (const auto u = json_first_present_key(item, {"Underlying Price", "underlying_price", "UnderlyingPrice"});
          u && *u > 0) {
        underlyings.push_back(*u);
      }
      ChainRow row;
      row.strike = *strike;
      row.expiry_day = *day;
      row.right = type[0] == 'P' ? 1 : 0;
      for (std::string_view key : {"Implied Volatility", "Implied Vol", "implied_vol", "iv"}) {
        const auto iv = json_first_present_key(item, {key});
        if (iv && *iv > 0) {
          row.iv = *iv >= 3 ? *iv / 100 : *iv;
          row.iv_known = true;
          break;
        }
      }
      row.open_interest = chain_field_or_zero(item, {"Open Interest", "open_interest", "OpenInterest", "OI"});
      row.volume = chain_field_or_zero(item, {"Volume", "volume", "Total Volume"});
      row.gamma = chain_field_or_zero(item, {"Gamma", "gamma"});
      row.delta = chain_field_or_zero(item, {"Delta", "delta"});
      row.vega = chain_field_or_zero(item, {"Vega", "vega"});
      row.theta = chain_field_or_zero(item, {"Theta", "theta"});
      row.mid = chain_field_or_zero(item, {"Mid", "mid"});
      if (!(row.mid > 0)) {
        row.mid = 0;
        const double bid = chain_field_or_zero(item, {"Bid", "bid"});
        const double ask = chain_field_or_zero(item, {"Ask", "ask"});
        if (bid > 0 && ask >= bid && std::isfinite(ask)) {
          const double m = (ask + bid) / 2;
          if (ask - bid <= std::max(0.6 * m, 0.1)) row.mid = m;
        }
      }
      out.rows.push_back(row);
    }
  }
  if (!underlyings.empty()) {
    std::sort(underlyings.begin(), underlyings.end());
    out.underlying_price = underlyings[underlyings.size() / 2];
  }
  for (const char* key : {"timestamp", "snapshot_ts"}) {
    if (const auto* stamp = obj->if_contains(key); stamp && stamp->is_string()) {
      out.stamp = std::string(stamp->get_string());
      break;
    }
  }
  return out;
}

std::optional<uint64_t> chain_contract_key(int64_t expiry_day, uint8_t right, double strike) {
  if (expiry_day < 0 || expiry_day > 65'535) return std::nullopt;
  const double k = std::round(strike * 1000);  // halves away from zero
  if (!(k >= 1 && k <= 4'294'967'295.0)) return std::nullopt;
  return static_cast<uint64_t>(expiry_day) << 33 | static_cast<uint64_t>(right & 1) << 32 | static_cast<uint64_t>(k);
}

uint64_t text_fingerprint(std::string_view text) {
  SipHasher13 hasher(0, 0);
  hasher.write(text);
  hasher.write(std::string_view("\xFF", 1));
  return hasher.finish();
}

}  // namespace kova
