#include "core/text/market_labels.h"

#include <array>
#include <cmath>

#include <fmt/format.h>

namespace kova {

namespace market_labels_detail {

constexpr std::array<QuantFactor, 8> kFactors{{
    {"VX", "VOLATILITY", "Volatility", "التقلب"},
    {"DR", "DIRECTION", "Direction", "الاتجاه"},
    {"OT", "CONTEXT", "Context", "السياق"},
    {"LV", "EXCURSION", "Excursion", "الابتعاد"},
    {"NR", "NEURAL", "Neural", "العصبية"},
    {"TR", "TREND", "Trend", "الترند"},
    {"JP", "JUMP", "Jump", "القفزات"},
    {"RG", "REGIME", "Regime", "النظام"},
}};
constexpr size_t kContext = 2;

}  // namespace market_labels_detail

Moneyness moneyness_bucket(std::optional<double> price, double strike, char option_type) {
  // A price of zero, below zero or not finite would divide into nonsense.
  if (!price || !std::isfinite(*price) || *price <= 0 || !std::isfinite(strike))
    return {"----", "NA"};
  double pct = std::fabs(strike - *price) / *price * 100;
  if (pct > 60) return {"----", "NA"};
  auto p = static_cast<int64_t>(std::round(pct));
  if (p == 0) return {"ATM", "ATM"};
  bool itm = option_type == 'C' ? *price > strike : *price < strike;
  std::string_view bucket = itm ? "ITM" : "OTM";
  return {fmt::format("{} {}%", bucket, p), bucket};
}

const QuantFactor& quant_factor(std::string_view code) {
  using market_labels_detail::kFactors;
  if (code.size() >= 2) {
    for (const QuantFactor& f : kFactors)
      if (code.substr(0, 2) == f.code) return f;
  }
  return kFactors[market_labels_detail::kContext];
}

std::string_view quant_factor_label(std::string_view code) { return quant_factor(code).name; }

}  // namespace kova
