#include "core/text/number_text.h"

#include <cmath>

#include <fmt/format.h>

namespace kova {

namespace number_text_detail {

// Removes trailing "0" characters and then a bare trailing ".".
void trim_decimal_zeros(std::string& s) {
  if (s.find('.') == std::string::npos) return;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
}

}  // namespace number_text_detail

std::string group_thousands(std::string digits) {
  size_t end = digits.find('.');
  if (end == std::string::npos) end = digits.size();
  std::string out;
  out.reserve(digits.size() + end / 3);
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && i < end && (end - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

std::string format_trim_zeros(double x) {
  std::string s;
  if (std::isfinite(x) && x == std::trunc(x)) {
    s = fmt::format("{:.0f}", x);
  } else {
    s = fmt::format("{:.3f}", x);
    number_text_detail::trim_decimal_zeros(s);
  }
  // A tiny negative value (or -0) rounds to zero; show it without a sign.
  if (s == "-0") s = "0";
  return s;
}

std::string format_abs_grouped(double x) {
  std::string s = group_thousands(fmt::format("{:.0f}", std::fabs(x)));
  if (x < 0 && s != "0") s.insert(0, 1, '-');
  return s;
}

std::string format_money_compact(double x) {
  double a = std::fabs(x);
  std::string s;
  if (a >= 1e9) {
    s = fmt::format("${:.2f}B", a / 1e9);
  } else if (a >= 1e6) {
    std::string n = fmt::format("{:.2f}", a / 1e6);
    number_text_detail::trim_decimal_zeros(n);
    s = "$" + n + "M";
  } else if (a >= 1000) {
    std::string n = fmt::format("{:.1f}", a / 1000);
    number_text_detail::trim_decimal_zeros(n);
    s = "$" + n + "K";
  } else {
    s = fmt::format("${:.0f}", a);
  }
  if (x < 0) s.insert(0, 1, '-');
  return s;
}

std::string format_int_grouped(double x) {
  std::string s = group_thousands(fmt::format("{:.0f}", std::fabs(x)));
  if (x < -0.5) s.insert(0, 1, '-');
  return s;
}

std::string format_money_2dp(std::optional<double> amount, PlusSign plus) {
  if (!amount || !std::isfinite(*amount)) return "\u2013";
  double x = *amount;
  std::string body = "$" + group_thousands(fmt::format("{:.2f}", std::fabs(x)));
  if (x < 0) return "\u2212" + body;
  if (x > 0 && plus == PlusSign::show) return "+" + body;
  return body;
}

std::string fmt_compact_kmb(double x) {
  if (!std::isfinite(x)) return "\u2013";  // the en dash of every other money text
  const double a = std::fabs(x);
  if (a >= 1e9) return fmt::format("{:.2f}B", x / 1e9);
  if (a >= 1e6) return fmt::format("{:.1f}M", x / 1e6);
  if (a >= 1e3) return fmt::format("{:.0f}K", x / 1e3);
  return fmt::format("{:.0f}", x);
}

std::string fmt_grouped_decimals(double x, uint16_t decimals) {
  std::string digits = fmt::format("{:.{}f}", std::fabs(x), decimals);
  std::string grouped = group_thousands(std::move(digits));
  if (x < 0 && grouped.find_first_of("123456789") != std::string::npos)
    grouped.insert(grouped.begin(), '-');
  return grouped;
}

}  // namespace kova
