#pragma once
// Stand-ins for the calendar, date-text and hash helpers the tape needs until
// their own modules land. Kept in a namespace of their own so that nothing
// clashes when the real ones arrive; the tape code reaches them only through
// this header.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kova::tape_pending {

// Floor division and modulo for signed integers (toward minus infinity).
constexpr int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
constexpr int64_t floor_mod(int64_t a, int64_t b) { return a - floor_div(a, b) * b; }

struct CivilDate {
  int64_t year;
  int month;
  int day;
};

// Proleptic Gregorian date of a day number (days since 1970-01-01).
constexpr CivilDate civil_from_days(int64_t z) {
  z += 719468;
  const int64_t era = floor_div(z, 146097);
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  return CivilDate{y + (m <= 2 ? 1 : 0), static_cast<int>(m), static_cast<int>(d)};
}

constexpr int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2 ? 1 : 0;
  const int64_t era = floor_div(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// New York's offset from UTC in seconds at a UTC second: -14,400 in daylight
// time (second Sunday of March 07:00 UTC to first Sunday of November 06:00 UTC).
constexpr int64_t ny_utc_offset(int64_t utc_s) {
  const int64_t year = civil_from_days(floor_div(utc_s, 86400)).year;
  auto nth_sunday = [](int64_t y, int64_t month, int64_t nth) {
    const int64_t first = days_from_civil(y, month, 1);
    const int64_t weekday = floor_mod(first + 4, 7);  // 0 = Sunday
    return first + (7 - weekday) % 7 + 7 * (nth - 1);
  };
  const int64_t start = nth_sunday(year, 3, 2) * 86400 + 7 * 3600;
  const int64_t end = nth_sunday(year, 11, 1) * 86400 + 6 * 3600;
  return (utc_s >= start && utc_s < end) ? -14400 : -18000;
}

constexpr int64_t ny_day_from_ms(int64_t ms) {
  const int64_t s = floor_div(ms, 1000);
  return floor_div(s + ny_utc_offset(s), 86400);
}

// "YYYY-MM-DD" of a day number.
inline std::string day_text(int64_t day) {
  const CivilDate c = civil_from_days(day);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d", static_cast<long long>(c.year), c.month, c.day);
  return buf;
}

namespace detail {
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline std::optional<int64_t> date_from_digits(const char* d) {
  auto num = [&](int from, int n) {
    int64_t v = 0;
    for (int i = 0; i < n; ++i) v = v * 10 + (d[from + i] - '0');
    return v;
  };
  const int64_t y = num(0, 4), m = num(4, 2), day = num(6, 2);
  if (m < 1 || m > 12 || day < 1 || day > 31 || y < 1970) return std::nullopt;
  return days_from_civil(y, m, day);
}
inline std::optional<int64_t> parse_field_int(std::string_view t, size_t start, size_t end) {
  if (end > t.size() || start >= end) return std::nullopt;
  bool neg = false;
  if (t[start] == '+' || t[start] == '-') {
    neg = t[start] == '-';
    ++start;
    if (start >= end) return std::nullopt;
  }
  int64_t v = 0;
  for (size_t i = start; i < end; ++i) {
    if (!is_digit(t[i])) return std::nullopt;
    v = v * 10 + (t[i] - '0');
  }
  return neg ? -v : v;
}
}  // namespace detail

// Day number of "YYYY-MM-DD", "YYYYMMDD", or any text whose first ten
// characters hold exactly eight digits.
inline std::optional<int64_t> parse_date_epoch_day(std::string_view t) {
  using detail::is_digit;
  if (t.size() == 10 && t[4] == '-' && t[7] == '-') {
    bool ok = true;
    for (size_t i = 0; i < 10; ++i)
      if (i != 4 && i != 7 && !is_digit(t[i])) ok = false;
    if (ok) {
      const char d[8] = {t[0], t[1], t[2], t[3], t[5], t[6], t[8], t[9]};
      return detail::date_from_digits(d);
    }
  }
  if (t.size() == 8) {
    bool ok = true;
    for (char c : t) ok = ok && is_digit(c);
    if (ok) return detail::date_from_digits(t.data());
  }
  char digits[8];
  int count = 0;
  size_t chars = 0;
  for (size_t i = 0; i < t.size() && chars < 10; ++chars) {
    const unsigned char c = static_cast<unsigned char>(t[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (len == 1 && is_digit(t[i])) {
      if (count < 8) digits[count] = t[i];
      ++count;
    }
    i += len;
  }
  if (count != 8) return std::nullopt;
  return detail::date_from_digits(digits);
}

// Microseconds since 1970 UTC of an ISO-8601 UTC time text, or none.
inline std::optional<int64_t> parse_iso_utc_ms(std::string_view t) {
  using detail::is_digit;
  const bool z = !t.empty() && t.back() == 'Z';
  const bool plus = t.size() >= 6 && t.substr(t.size() - 6) == "+00:00";
  if (!(z || plus) || t.size() < 20) return std::nullopt;
  for (char c : t)
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
  if (t[4] != '-' || t[7] != '-' || (t[10] != 'T' && t[10] != ' ') || t[13] != ':' || t[16] != ':')
    return std::nullopt;
  int64_t day = 0, hh = 0, mm = 0, ss = 0;
  const int pos[] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};
  bool all = true;
  for (int p : pos) all = all && is_digit(t[p]);
  if (all) {
    const char d[8] = {t[0], t[1], t[2], t[3], t[5], t[6], t[8], t[9]};
    auto dd = detail::date_from_digits(d);
    if (!dd) return std::nullopt;
    day = *dd;
    hh = (t[11] - '0') * 10 + (t[12] - '0');
    mm = (t[14] - '0') * 10 + (t[15] - '0');
    ss = (t[17] - '0') * 10 + (t[18] - '0');
  } else {
    auto dd = parse_date_epoch_day(t.substr(0, 10));
    auto h = detail::parse_field_int(t, 11, 13);
    auto m = detail::parse_field_int(t, 14, 16);
    auto s = detail::parse_field_int(t, 17, 19);
    if (!dd || !h || !m || !s) return std::nullopt;
    day = *dd;
    hh = *h;
    mm = *m;
    ss = *s;
  }
  if (hh < 0 || hh > 23 || mm < 0 || mm > 59 || ss < 0 || ss > 60) return std::nullopt;
  int64_t frac = 0;
  if (t[19] == '.') {
    int64_t scale = 100000;
    for (size_t i = 20; i < t.size() && i < 26 && is_digit(t[i]); ++i) {
      frac += (t[i] - '0') * scale;
      scale /= 10;
    }
  }
  return (day * 86400 + hh * 3600 + mm * 60 + ss) * 1000000 + frac;
}

// SipHash-1-3 with a 128-bit key (k0, k1), over `bytes`.
class SipHasher13 {
 public:
  explicit SipHasher13(uint64_t k0 = 0, uint64_t k1 = 0)
      : v0_(k0 ^ 0x736f6d6570736575ULL),
        v1_(k1 ^ 0x646f72616e646f6dULL),
        v2_(k0 ^ 0x6c7967656e657261ULL),
        v3_(k1 ^ 0x7465646279746573ULL) {}

  void write(std::span<const unsigned char> bytes) {
    for (unsigned char b : bytes) {
      tail_ |= static_cast<uint64_t>(b) << (8 * ntail_);
      ++length_;
      if (++ntail_ == 8) {
        compress(tail_);
        tail_ = 0;
        ntail_ = 0;
      }
    }
  }
  void write(std::string_view s) {
    write(std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(s.data()), s.size()));
  }
  void write_u8(uint8_t b) { write(std::span<const unsigned char>(&b, 1)); }
  void write_u64_le(uint64_t v) {
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
    write(std::span<const unsigned char>(b, 8));
  }

  uint64_t finish() const {
    SipHasher13 s = *this;
    const uint64_t last = s.tail_ | (static_cast<uint64_t>(s.length_ & 0xff) << 56);
    s.compress(last);
    s.v2_ ^= 0xff;
    for (int i = 0; i < 3; ++i) s.round();
    return s.v0_ ^ s.v1_ ^ s.v2_ ^ s.v3_;
  }

 private:
  static uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }
  void round() {
    v0_ += v1_;
    v1_ = rotl(v1_, 13);
    v1_ ^= v0_;
    v0_ = rotl(v0_, 32);
    v2_ += v3_;
    v3_ = rotl(v3_, 16);
    v3_ ^= v2_;
    v0_ += v3_;
    v3_ = rotl(v3_, 21);
    v3_ ^= v0_;
    v2_ += v1_;
    v1_ = rotl(v1_, 17);
    v1_ ^= v2_;
    v2_ = rotl(v2_, 32);
  }
  void compress(uint64_t m) {
    v3_ ^= m;
    round();
    v0_ ^= m;
  }
  uint64_t v0_, v1_, v2_, v3_;
  uint64_t tail_ = 0;
  int ntail_ = 0;
  uint64_t length_ = 0;
};

}  // namespace kova::tape_pending
