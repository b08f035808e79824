#include "core/lab/num/lab_numbers.h"

#include <climits>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

namespace kova::lab {

std::string lab_number_text(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  if (std::fabs(x) < 1e15 && x - std::trunc(x) == 0.0) return fmt::format("{}", static_cast<int64_t>(x));
  std::string s = fmt::format("{:.6f}", x);
  while (!s.empty() && s.back() == '0') s.pop_back();
  while (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

double round_significant(double x, int digits) {
  if (!std::isfinite(x) || x == 0.0) return x;
  const double e = std::ceil(std::log10(std::fabs(x)));
  const int64_t ei = static_cast<int64_t>(std::clamp(e, double(INT_MIN), double(INT_MAX)));
  const int64_t d = digits - ei;
  if (d > 15) return x;
  const double scale = std::pow(10.0, static_cast<double>(d));
  return std::round(x * scale) / scale;
}

}  // namespace kova::lab
