#pragma once
// Fixed labels of options figures: moneyness and quant factors.

#include <optional>
#include <string>
#include <string_view>

namespace kova {

struct Moneyness {
  std::string text;         // "ATM", "ITM 4%", "OTM 12%" or "----"
  std::string_view bucket;  // "ATM", "ITM", "OTM" or "NA"
};

// Moneyness of a strike against the underlying price. With no price (or one
// that is not a positive finite number), or a strike more than 60 % away:
// "----" / "NA". Otherwise p = the distance in percent rounded half away from
// zero: 0 gives "ATM"; else "ITM" for a call (type 'C') below the price or any
// other type above it, "OTM" otherwise, written "{bucket} {p}%".
Moneyness moneyness_bucket(std::optional<double> price, double strike, char option_type);

struct QuantFactor {
  std::string_view code;      // two letters, "VX"
  std::string_view name;      // "VOLATILITY"
  std::string_view label_en;  // "Volatility"
  std::string_view label_ar;  // "التقلب"
};

// The factor of a code, by its first two characters; a shorter or unknown
// code gives the context factor ("OT", "CONTEXT").
const QuantFactor& quant_factor(std::string_view code);

// The factor's name ("VOLATILITY" for "VX"), "CONTEXT" for an unknown code.
std::string_view quant_factor_label(std::string_view code);

}  // namespace kova
