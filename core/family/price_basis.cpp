#include "core/family/price_basis.h"

#include <array>
#include <cmath>

#include <fmt/format.h>

#include "core/family/families.h"
#include "core/levels/level_format.h"
#include "core/time/date_text.h"
#include "core/time/int_math.h"
#include "core/time/market_calendar.h"

namespace kova {

namespace price_basis_detail {

bool usable_close(const TickerPrice& own) {
  return own.close_date && std::isfinite(own.close) && own.close > 0;
}

std::string date_label_or_raw(const std::string& date, bool arabic) {
  return short_date_label(date, arabic).value_or(date);
}

}  // namespace price_basis_detail

std::string format_price_adaptive(double x) {
  if (std::fabs(x) < 5) return format_fixed(x, 5);
  const std::string text = format_fixed(x, 2);
  const size_t dot = text.find('.');
  std::string_view whole = std::string_view(text).substr(0, dot);
  const std::string decimals = dot == std::string::npos ? "00" : text.substr(dot + 1);
  const bool negative = !whole.empty() && whole.front() == '-';
  while (!whole.empty() && whole.front() == '-') whole.remove_prefix(1);
  std::string grouped;
  for (size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
    grouped += whole[i];
  }
  return (negative ? "-" : "") + grouped + "." + decimals;
}

std::optional<std::string> short_date_label(std::string_view date, bool arabic) {
  static constexpr std::array<std::string_view, 7> days_en = {"Sun", "Mon", "Tue", "Wed",
                                                              "Thu", "Fri", "Sat"};
  static constexpr std::array<std::string_view, 12> months_en = {
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  static constexpr std::array<std::string_view, 7> days_ar = {
      "الأحد", "الاثنين", "الثلاثاء", "الأربعاء", "الخميس", "الجمعة", "السبت"};
  static constexpr std::array<std::string_view, 12> months_ar = {
      "يناير", "فبراير", "مارس",   "أبريل",  "مايو",   "يونيو",
      "يوليو", "أغسطس",  "سبتمبر", "أكتوبر", "نوفمبر", "ديسمبر"};
  const std::optional<int64_t> day = parse_date_epoch_day(date);
  if (!day) return std::nullopt;
  const auto civil = civil_from_days(*day);
  const auto weekday = static_cast<size_t>(weekday_of_day(*day));
  return fmt::format("{} {} {}", (arabic ? days_ar : days_en)[weekday], civil.day,
                     (arabic ? months_ar : months_en)[static_cast<size_t>(civil.month - 1)]);
}

int64_t ny_1800_of_day_ms(int64_t t_ms) {
  using time_math::floor_div;
  const int64_t s = floor_div(t_ms, 1000);
  const int64_t o = ny_utc_offset(s);
  const int64_t day_start = floor_div(s + o, 86400) * 86400;
  return (day_start - o) * 1000 + 64'800'000;
}

bool in_regular_session(int64_t now_ms) {
  using time_math::floor_div;
  const int64_t s = floor_div(now_ms, 1000);
  const int64_t local = s + ny_utc_offset(s);
  const int64_t day = floor_div(local, 86400);
  const int64_t tod = local - day * 86400;
  if (!is_us_trading_day(day)) return false;
  const int64_t close = is_us_half_day(day) ? 13 * 3600 : 16 * 3600;
  return tod >= 9 * 3600 + 1800 && tod < close;
}

std::optional<CloseRelation> family_relation_at(std::string_view ticker, const TickerPrice& own,
                                                const std::optional<FuturesReference>& reference,
                                                int64_t now_ms) {
  if (!price_basis_detail::usable_close(own) || !reference) return std::nullopt;
  const FamilyLookup found = family_of_ticker(ticker);
  if (found.kind != MemberKind::Options || !found.ratio || !found.family ||
      !found.family->futures_root)
    return std::nullopt;
  const std::string root(*found.family->futures_root);
  const FamilyLookup root_found = family_of_ticker(root);
  if (!reference->settle || !std::isfinite(*reference->settle) || !(*reference->settle > 0))
    return std::nullopt;
  if (!root_found.ratio) return std::nullopt;
  const double band = found.family ? found.family->band : 0.1;
  if (in_regular_session(now_ms)) return std::nullopt;
  if (!reference->live || !(reference->price > 0)) return std::nullopt;
  if (now_ms < ny_1800_of_day_ms(own.close_ms) || now_ms - own.close_ms >= 432'000'000)
    return std::nullopt;
  const double settle = *reference->settle;
  const double close_ratio = own.close / settle;
  const double expected = *found.ratio / *root_found.ratio;
  if (!std::isfinite(close_ratio) ||
      !((1 - band) * expected < close_ratio && close_ratio < (1 + band) * expected))
    return std::nullopt;
  const double move = reference->price / settle;
  if (!(0.8928571428571428 < move && move < 1.12)) return std::nullopt;
  return CloseRelation{*own.close_date, reference->symbol, root, close_ratio, settle, own.close_ms};
}

std::optional<PriceBasis> family_price_relation(std::string_view ticker, const TickerPrice& own,
                                                const std::optional<FuturesReference>& reference,
                                                int64_t now_ms, bool arabic) {
  using price_basis_detail::date_label_or_raw;
  const std::string name = family_of_ticker(ticker).ticker;
  const bool has_price = own.price && std::isfinite(*own.price) && *own.price > 0;
  if (has_price && own.live && (!own.from_reference || in_regular_session(now_ms)))
    return PriceBasis{
        format_lang(arabic, "{} live, {}", "{} مباشر، {}", name, format_price_adaptive(*own.price)),
        "live", *own.price, own.age_s};

  const bool close_ok = price_basis_detail::usable_close(own);
  if (close_ok && reference) {
    if (const std::optional<CloseRelation> rel =
            family_relation_at(ticker, own, reference, now_ms)) {
      const double raw = reference->price * own.close / rel->settle;
      const double estimate = round_to(raw, own.close < 5 ? 5 : 2);
      const std::string label = date_label_or_raw(*own.close_date, arabic);
      return PriceBasis{
          format_lang(
              arabic,
              "{0} estimated from the future, {1} ({2} {3} × the {4} close ratio {0} {5} / settle "
              "{6})",
              "{0} مقدَّر من العقد الآجل، {1} ({2} {3} × نسبة إغلاق {4}: {0} {5} / تسوية {6})", name,
              format_price_adaptive(estimate), reference->symbol,
              format_price_adaptive(reference->price), label, format_price_adaptive(own.close),
              format_price_adaptive(rel->settle)),
          "estimate", estimate, reference->age_s};
    }
  }
  if (close_ok) {
    const double age = static_cast<double>(std::max<int64_t>(now_ms - own.close_ms, 0)) / 1000.0;
    return PriceBasis{
        format_lang(arabic, "{} last close {}, {}", "{} آخر إغلاق {}، {}", name,
                    date_label_or_raw(*own.close_date, arabic), format_price_adaptive(own.close)),
        "close", own.close, age};
  }
  if (has_price)
    return PriceBasis{
        format_lang(arabic, "{} last price {}, {} min old (stale)",
                    "{} آخر سعر {}، قبل {} د (قديم)", name, format_price_adaptive(*own.price),
                    // + 0.0 writes a rounded -0 (a price a little ahead of this clock) as 0
                    format_fixed(std::round(own.age_s / 60) + 0.0, 0)),
        "stale", *own.price, own.age_s};
  return std::nullopt;
}

}  // namespace kova
