#include "core/text/grouped_number_text.h"

#include <cmath>
#include <cstdio>
#include <string_view>

namespace kova {

std::string format_decimals_grouped(double x, unsigned decimals) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return "inf";
  // Large decimal counts are capped by what a double can show.
  const int d = static_cast<int>(decimals > 340 ? 340 : decimals);
  char buf[720];
  std::snprintf(buf, sizeof buf, "%.*f", d, std::fabs(x));
  const std::string_view text(buf);
  const size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  std::string out;
  out.reserve(text.size() + whole.size() / 3 + 1);
  const bool sign = x < 0 && text.find_first_of("123456789") != std::string_view::npos;
  if (sign) out.push_back('-');
  for (size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(whole[i]);
  }
  if (point != std::string_view::npos) out += text.substr(point);
  return out;
}

std::string format_usd_compact(std::optional<double> x) {
  if (!x || !std::isfinite(*x)) return "—";
  const double a = std::fabs(*x);
  char buf[64];
  if (a >= 1e9) std::snprintf(buf, sizeof buf, "$%.2fB", *x / 1e9);
  else if (a >= 1e6) std::snprintf(buf, sizeof buf, "$%.1fM", *x / 1e6);
  else if (a >= 1e3) std::snprintf(buf, sizeof buf, "$%.1fK", *x / 1e3);
  else std::snprintf(buf, sizeof buf, "$%.0f", *x);
  return buf;
}

}  // namespace kova
