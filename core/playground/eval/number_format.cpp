#include "core/playground/eval/number_format.h"

#include <charconv>
#include <cmath>

#include "core/playground/expr/numeric.h"
#include "core/time/int_math.h"
#include "core/time/market_calendar.h"

namespace kova::playground {
namespace {

// Plain positional notation with exactly `decimals` digits; the buffer grows
// with the value (1e308 with 6 decimals is over 300 characters).
std::string render_fixed(double value, int decimals) {
  std::string buf(330 + static_cast<size_t>(decimals), '\0');
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, decimals);
  buf.resize(r.ec == std::errc() ? static_cast<size_t>(r.ptr - buf.data()) : 0);
  return buf;
}

void append_2(std::string& out, int64_t v) {
  out.push_back(static_cast<char>('0' + (v / 10) % 10));
  out.push_back(static_cast<char>('0' + v % 10));
}

}  // namespace

std::string format_fixed_grouped(double value, uint8_t decimals) {
  std::string s = render_fixed(value, decimals);
  bool neg = !s.empty() && s[0] == '-';
  size_t start = neg ? 1 : 0;
  size_t dot = s.find('.', start);
  size_t int_end = dot == std::string::npos ? s.size() : dot;
  size_t digits = int_end - start;
  std::string out;
  out.reserve(s.size() + digits / 3 + 1);
  if (neg) out.push_back('-');
  for (size_t i = 0; i < digits; ++i) {
    if (i > 0 && (digits - i) % 3 == 0) out.push_back(',');
    out.push_back(s[start + i]);
  }
  out.append(s, int_end, std::string::npos);
  return out;
}

std::string format_compact_number(double value) {
  double a = std::fabs(value);
  double unit = 0;
  const char* letter = "";
  if (a >= 1e12) unit = 1e12, letter = "T";
  else if (a >= 1e9) unit = 1e9, letter = "B";
  else if (a >= 1e6) unit = 1e6, letter = "M";
  else if (a >= 1e3) unit = 1e3, letter = "K";
  if (unit > 0) {
    double q = value / unit;
    return render_fixed(q, std::fabs(q) < 100 ? 1 : 0) + letter;
  }
  bool whole = std::trunc(value) == value;
  return render_fixed(value, a >= 100 || whole ? 0 : 2);
}

NyLocalFields ny_local_fields(int64_t utc_ms) {
  using time_math::floor_div;
  using time_math::floor_mod;
  // Whole seconds are enough (seconds are never shown) and keep every sum far
  // from the ends of the 64-bit range.
  int64_t s = floor_div(utc_ms, 1000);
  int64_t local = s + ny_utc_offset(s);
  int64_t day = floor_div(local, 86'400);
  int64_t rem = floor_mod(local, 86'400);
  CivilDate c = civil_from_days(day);
  return {c.year, c.month, c.day, static_cast<int>(rem / 3600), static_cast<int>((rem / 60) % 60)};
}

std::string format_number_as(double value, NumberFormat format) {
  if (!std::isfinite(value)) return "\xE2\x80\x94";
  switch (format.kind) {
    case NumberFormatKind::auto_: {
      double a = std::fabs(value);
      if (a >= 100'000) return format_compact_number(value);
      if (std::trunc(value) == value) return format_fixed_grouped(value, 0);
      if (a >= 1) return format_fixed_grouped(value, 2);
      return render_fixed(value, 4);
    }
    case NumberFormatKind::fixed:
      return format_fixed_grouped(value, format.decimals);
    case NumberFormatKind::percent:
      return format_fixed_grouped(value * 100, format.decimals) + "%";
    case NumberFormatKind::compact:
      return format_compact_number(value);
    case NumberFormatKind::money_compact:
      return (value < 0 ? "-$" : "$") + format_compact_number(std::fabs(value));
    case NumberFormatKind::time:
    case NumberFormatKind::date:
    case NumberFormatKind::datetime: {
      NyLocalFields f = ny_local_fields(sat_cast_i64(value));
      std::string out;
      if (format.kind != NumberFormatKind::time) {
        std::string y = std::to_string(f.year < 0 ? -f.year : f.year);
        if (y.size() < 4) y.insert(0, 4 - y.size(), '0');
        if (f.year < 0) out.push_back('-');
        out += y;
        out.push_back('-');
        append_2(out, f.month);
        out.push_back('-');
        append_2(out, f.day);
        if (format.kind == NumberFormatKind::date) return out;
        out.push_back(' ');
      }
      append_2(out, f.hour);
      out.push_back(':');
      append_2(out, f.minute);
      return out;
    }
  }
  return format_fixed_grouped(value, 2);
}

}  // namespace kova::playground
