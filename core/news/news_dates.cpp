#include "core/news/news_dates.h"

#include <array>

#include "core/news/answer_text.h"
#include "core/text/white_space.h"
#include "core/time/date_text.h"
#include "core/time/market_calendar.h"

namespace kova::news {

namespace news_dates_detail {

bool digit_at(std::string_view t, size_t i) { return i < t.size() && t[i] >= '0' && t[i] <= '9'; }
int two_digits(std::string_view t, size_t i) { return (t[i] - '0') * 10 + (t[i + 1] - '0'); }
bool one_byte_at(std::string_view t, size_t i) {
  return i < t.size() && static_cast<unsigned char>(t[i]) < 0x80;
}
int64_t floor_div_days(int64_t s) {
  int64_t q = s / 86'400;
  if (s % 86'400 < 0) --q;
  return q;
}

constexpr std::array<std::string_view, 12> kMonthsEn = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 12> kMonthsAr = {
    "يناير", "فبراير", "مارس",   "أبريل",  "مايو",   "يونيو",
    "يوليو", "أغسطس",  "سبتمبر", "أكتوبر", "نوفمبر", "ديسمبر"};
constexpr std::array<std::string_view, 7> kDaysEn = {"Sun", "Mon", "Tue", "Wed",
                                                     "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 7> kDaysAr = {"الأحد",    "الاثنين", "الثلاثاء", "الأربعاء",
                                                     "الخميس", "الجمعة",  "السبت"};

}  // namespace news_dates_detail

std::optional<int64_t> parse_iso_date_days(std::string_view t) {
  namespace d = news_dates_detail;
  if (t.size() < 10) return std::nullopt;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!d::digit_at(t, i)) return std::nullopt;
  // A separator must be one whole character of one byte.
  if (!d::one_byte_at(t, 4) || !d::one_byte_at(t, 7)) return std::nullopt;
  const int year = d::two_digits(t, 0) * 100 + d::two_digits(t, 2);
  const int month = d::two_digits(t, 5);
  const int day = d::two_digits(t, 8);
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  return days_from_civil(year, month, day);
}

std::optional<int64_t> parse_date_time_secs(std::string_view text) {
  namespace d = news_dates_detail;
  // Most texts have no white space around them: skip the UTF-8 trim then.
  const auto plain = [](char c) { return c > ' ' && static_cast<unsigned char>(c) < 0x80; };
  const std::string_view t =
      !text.empty() && plain(text.front()) && plain(text.back()) ? text : trim_white_space(text);
  const std::optional<int64_t> day = parse_iso_date_days(t);
  if (!day) return std::nullopt;
  const int64_t base = *day * 86'400;
  if (t.size() < 16 || (t[10] != 'T' && t[10] != ' ')) return base;
  if (!d::digit_at(t, 11) || !d::digit_at(t, 12) || !d::one_byte_at(t, 13) ||
      !d::digit_at(t, 14) || !d::digit_at(t, 15))
    return std::nullopt;
  int64_t secs = base + int64_t{d::two_digits(t, 11)} * 3'600 + int64_t{d::two_digits(t, 14)} * 60;
  if (t.size() >= 19 && d::digit_at(t, 17) && d::digit_at(t, 18)) secs += d::two_digits(t, 17);
  const std::string_view rest = t.substr(16);
  const size_t sign = rest.find_last_of("+-");
  if (sign == std::string_view::npos) return secs;
  const std::string_view off = rest.substr(sign + 1);
  int64_t hours = 0;
  if (d::digit_at(off, 0) && d::digit_at(off, 1))
    hours = d::two_digits(off, 0);
  else if (d::digit_at(off, 0))
    hours = off[0] - '0';
  int64_t minutes = 0;
  if (off.size() >= 5 && d::digit_at(off, 3) && d::digit_at(off, 4))
    minutes = d::two_digits(off, 3);
  else if (off.size() >= 4 && d::digit_at(off, 2) && d::digit_at(off, 3))
    minutes = d::two_digits(off, 2);
  const int64_t offset = hours * 3'600 + minutes * 60;
  return rest[sign] == '+' ? secs - offset : secs + offset;
}

int64_t ny_day_from_secs(int64_t utc_s) {
  return news_dates_detail::floor_div_days(utc_s + ny_utc_offset(utc_s));
}

std::string day_month_label(int64_t day, bool arabic) {
  namespace d = news_dates_detail;
  const CivilDate c = civil_from_days(day);
  const size_t m = static_cast<size_t>(c.month - 1);
  if (arabic) return std::to_string(c.day) + " " + std::string(d::kMonthsAr[m]);
  return std::string(d::kMonthsEn[m]) + " " + std::to_string(c.day);
}

std::string_view weekday_label(int64_t day, bool arabic) {
  namespace d = news_dates_detail;
  const auto i = static_cast<size_t>(weekday_of_day(day));
  return arabic ? d::kDaysAr[i] : d::kDaysEn[i];
}

std::string ago_label(bool arabic, int64_t s) {
  if (s < 60) return arabic ? "الآن" : "just now";
  if (s < 3'600) {
    const std::string n = std::to_string(s / 60);
    return arabic ? "قبل " + n + " د" : n + " min ago";
  }
  if (s < 86'400) {
    const std::string n = std::to_string(s / 3'600);
    return arabic ? "قبل " + n + " س" : n + " h ago";
  }
  const std::string n = std::to_string(s / 86'400);
  return arabic ? "قبل " + n + " يوم" : n + " d ago";
}

bool higher_is_better(std::string_view title) {
  const std::string lower = lower_text(title);
  for (std::string_view phrase : {"unemployment", "jobless", "claims", "claimant", "layoffs",
                                  "job cuts", "inventories", "trade deficit", "budget deficit"})
    if (lower.find(phrase) != std::string::npos) return false;
  return true;
}

}  // namespace kova::news
