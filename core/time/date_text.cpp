#include "core/time/date_text.h"

#include <limits>

#include "core/text/white_space.h"
#include "core/time/int_math.h"
#include "core/text/utf8.h"

namespace kova {

namespace date_text_detail {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

int digits_value(std::string_view t, size_t pos, size_t n) {
  int v = 0;
  for (size_t i = pos; i < pos + n; ++i) v = v * 10 + (t[i] - '0');
  return v;
}

std::optional<int64_t> checked_day(int year, int month, int day) {
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1970) return std::nullopt;
  return days_from_civil(year, month, day);
}

}  // namespace date_text_detail

int64_t days_from_civil(int64_t year, int month, int day) {
  int64_t y = year - (month <= 2 ? 1 : 0);
  int64_t era = time_math::floor_div(y, 400);
  int64_t yoe = y - era * 400;
  int64_t mp = month > 2 ? month - 3 : month + 9;
  int64_t doy = (153 * mp + 2) / 5 + day - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146'097 + doe - 719'468;
}

std::optional<int64_t> parse_date_epoch_day(std::string_view text) {
  using namespace date_text_detail;
  bool dashed = text.size() == 10 && text[4] == '-' && text[7] == '-';
  if (dashed) {
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
      if (!is_digit(text[i])) dashed = false;
  }
  if (dashed)
    return checked_day(digits_value(text, 0, 4), digits_value(text, 5, 2),
                       digits_value(text, 8, 2));
  bool compact = text.size() == 8;
  for (size_t i = 0; compact && i < 8; ++i) compact = is_digit(text[i]);
  if (compact)
    return checked_day(digits_value(text, 0, 4), digits_value(text, 4, 2),
                       digits_value(text, 6, 2));

  // Loose forms ("2026/03/09", a date with a time after it): the digits among
  // the first 10 characters. A character is counted once however many bytes
  // its UTF-8 form takes (continuation bytes start no character).
  char digits[8];
  int found = 0;
  int chars = 0;
  for (char c : text) {
    if (!is_utf8_continuation(c) && ++chars > 10) break;
    if (is_digit(c)) {
      if (found == 8) return std::nullopt;
      digits[found++] = c;
    }
  }
  if (found != 8) return std::nullopt;
  std::string_view d(digits, 8);
  return checked_day(digits_value(d, 0, 4), digits_value(d, 4, 2), digits_value(d, 6, 2));
}

std::optional<int64_t> parse_iso_utc_ms(std::string_view text) {
  using namespace date_text_detail;
  if (!text.ends_with("Z") && !text.ends_with("+00:00")) return std::nullopt;
  if (text.size() < 20) return std::nullopt;
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
  if (text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != ' ') || text[13] != ':' ||
      text[16] != ':')
    return std::nullopt;

  bool plain = true;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
    if (!is_digit(text[i])) plain = false;
  int64_t day = 0, hour = 0, minute = 0, second = 0;
  if (plain) {
    auto d =
        checked_day(digits_value(text, 0, 4), digits_value(text, 5, 2), digits_value(text, 8, 2));
    if (!d) return std::nullopt;
    day = *d;
    hour = digits_value(text, 11, 2);
    minute = digits_value(text, 14, 2);
    second = digits_value(text, 17, 2);
  } else {
    auto d = parse_date_epoch_day(text.substr(0, 10));
    auto h = parse_field_int(text, 11, 13);
    auto m = parse_field_int(text, 14, 16);
    auto s = parse_field_int(text, 17, 19);
    if (!d || !h || !m || !s) return std::nullopt;
    day = *d;
    hour = *h;
    minute = *m;
    second = *s;
  }
  // A signed field ("-1") is read by the loose path; a negative time of day
  // would silently move the instant into the day before, so it is refused.
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60)
    return std::nullopt;

  int64_t micros = 0;
  if (text[19] == '.') {
    int64_t weight = 100'000;
    for (size_t i = 20; i < text.size() && i < 26 && is_digit(text[i]); ++i) {
      micros += (text[i] - '0') * weight;
      weight /= 10;
    }
  }
  return (day * 86'400 + hour * 3'600 + minute * 60 + second) * 1'000'000 + micros;
}

std::optional<int64_t> parse_time_text_ms(std::string_view text) {
  text = trim_white_space(text);
  if (text.size() == 10) {
    auto d = parse_date_epoch_day(text);
    if (!d) return std::nullopt;
    return *d * 86'400'000;
  }
  std::optional<int64_t> micros;
  if (text.size() == 19 && text[10] == 'T') {
    char buf[20];
    text.copy(buf, 19);
    buf[19] = 'Z';
    micros = parse_iso_utc_ms(std::string_view(buf, 20));
  } else {
    micros = parse_iso_utc_ms(text);
  }
  if (!micros) return std::nullopt;
  return time_math::floor_div(*micros, 1000);
}

std::optional<int64_t> ny_midnight_ms_of_date(std::string_view text) {
  auto d = parse_date_epoch_day(text);
  if (!d) return std::nullopt;
  // 05:00 UTC is New York midnight in standard time; when daylight time is in
  // force then, midnight was an hour earlier.
  int64_t t = *d * 86'400 + 18'000;
  int64_t start = ny_utc_offset(t) == -18'000 ? t : *d * 86'400 + 14'400;
  return start * 1000;
}

std::optional<int64_t> parse_field_int(std::string_view text, size_t start, size_t end) {
  if (start >= end || end > text.size()) return std::nullopt;
  bool negative = false;
  if (text[start] == '+' || text[start] == '-') {
    negative = text[start] == '-';
    if (++start == end) return std::nullopt;
  }
  // Accumulate toward the sign so that the most negative value also fits.
  int64_t v = 0;
  for (size_t i = start; i < end; ++i) {
    if (!date_text_detail::is_digit(text[i])) return std::nullopt;
    int digit = text[i] - '0';
    if (__builtin_mul_overflow(v, 10, &v)) return std::nullopt;
    if (negative ? __builtin_sub_overflow(v, digit, &v) : __builtin_add_overflow(v, digit, &v))
      return std::nullopt;
  }
  return v;
}

}  // namespace kova
