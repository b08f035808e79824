#include "core/text/setting_text.h"

#include <charconv>
#include <cmath>

namespace kova {

std::optional<double> setting_number(std::string_view value, double lo, double hi, LeadingPlus plus) {
  if (!value.empty() && value.front() == '+') {
    if (plus != LeadingPlus::Allowed) return std::nullopt;
    value.remove_prefix(1);
    if (!value.empty() && (value.front() == '-' || value.front() == '+')) return std::nullopt;
  }
  if (value.empty()) return std::nullopt;
  // Only decimal syntax: a digit or "." must follow the sign.
  const size_t lead = value.front() == '-' ? 1 : 0;
  if (lead >= value.size() || !((value[lead] >= '0' && value[lead] <= '9') || value[lead] == '.'))
    return std::nullopt;
  double v = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v,
                                         std::chars_format::general);
  if (ec != std::errc() || end != value.data() + value.size()) return std::nullopt;
  if (!std::isfinite(v) || v < lo || v > hi) return std::nullopt;
  return v;
}

}  // namespace kova
