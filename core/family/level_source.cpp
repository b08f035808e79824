#include "core/family/level_source.h"

#include <fmt/format.h>

#include "core/family/families.h"
#include "core/levels/level_format.h"
#include "core/text/query_text.h"
#include "core/text/symbol_text.h"
#include "core/text/white_space.h"
#include "core/time/int_math.h"
#include "core/time/market_calendar.h"

namespace kova {

namespace level_source_detail {

// Five bytes from `from` when the text is long enough and cut on character boundaries.
std::optional<std::string_view> slice5(const std::optional<std::string>& text, size_t min_len,
                                       size_t from) {
  if (!text || text->size() < min_len) return std::nullopt;
  if (!is_char_boundary(*text, from) || !is_char_boundary(*text, from + 5)) return std::nullopt;
  return std::string_view(*text).substr(from, 5);
}

}  // namespace level_source_detail

LevelSource parse_level_source(std::string_view word) {
  const std::string w = ascii_lower_text(trim_white_space(word));
  if (w == "all" || w == "merged" || w == "consolidated") return LevelSource::Consolidated;
  if (w == "rth" || w == "chain") return LevelSource::RthChain;
  if (w == "future" || w == "futures") return LevelSource::Futures;
  if (w == "btc" || w == "crypto" || w == "bitcoin") return LevelSource::Crypto;
  return LevelSource::Auto;
}

std::string_view level_source_word(LevelSource source) {
  switch (source) {
    case LevelSource::Auto:
      return "auto";
    case LevelSource::Consolidated:
      return "consolidated";
    case LevelSource::RthChain:
      return "rth";
    case LevelSource::Futures:
      return "futures";
    case LevelSource::Crypto:
      return "crypto";
  }
  return "auto";
}

Result<std::optional<std::string>> levels_request_path(std::string_view ticker, LevelSource source,
                                                       std::string_view expiry_set) {
  const FamilyLookup found = family_of_ticker(ticker);
  const FuturesFamily* family = found.family;
  const std::string_view expiry = expiry_set == "weekly" ? "weekly"
                                  : expiry_set == "0dte" ? "0dte"
                                                         : "all";
  std::string base = found.ticker;
  if (found.kind == MemberKind::Fx && family && family->futures_root)
    base = std::string(*family->futures_root);

  std::string_view mode;
  std::string symbol;
  std::string_view suffix;
  switch (source) {
    case LevelSource::Auto:
      mode = "auto";
      symbol = base;
      break;
    case LevelSource::Consolidated:
      mode = "consolidated";
      symbol = base;
      suffix = "&wait=25";
      break;
    case LevelSource::RthChain:
      if (found.kind == MemberKind::Options) return std::optional<std::string>();
      if (!family || family->option_tickers.empty())
        return fail(
            fmt::format("{} has no index or ETF option chain; its options are on the futures feed.",
                        found.ticker),
            ErrorKind::not_found);
      mode = "consolidated";
      symbol = std::string(family->option_tickers.front());
      suffix = "&sources=rth&wait=25";
      break;
    case LevelSource::Futures:
      if (!family || !family->futures_root)
        return fail(
            fmt::format("{} has no futures options on the platform's futures feed.", found.ticker),
            ErrorKind::not_found);
      mode = "futures";
      symbol = std::string(*family->futures_root);
      break;
    case LevelSource::Crypto:
      if (!family || !family->crypto_currency)
        return fail(fmt::format("{} has no crypto options.", found.ticker), ErrorKind::not_found);
      mode = "crypto";
      symbol = std::string(*family->crypto_currency);
      break;
  }
  return std::optional<std::string>(fmt::format("/api/levels?symbol={}&mode={}&dte={}{}",
                                                percent_encode_query(symbol), mode, expiry,
                                                suffix));
}

std::vector<LevelSource> level_sources_for_symbol(std::string_view ticker) {
  std::vector<LevelSource> out{LevelSource::Auto};
  const FamilyLookup found = family_of_ticker(ticker);
  const FuturesFamily* f = found.family;
  if (!f) return out;
  const bool has_options = !f->option_tickers.empty();
  const int offers = ((has_options || found.kind == MemberKind::Options) ? 1 : 0) +
                     (f->futures_root ? 1 : 0) + (f->crypto_currency ? 1 : 0);
  if (offers > 1 || found.kind != MemberKind::Options) out.push_back(LevelSource::Consolidated);
  if (has_options) out.push_back(LevelSource::RthChain);
  if (f->futures_root) out.push_back(LevelSource::Futures);
  if (f->crypto_currency) out.push_back(LevelSource::Crypto);
  return out;
}

std::optional<std::string> family_option_sources_text(std::string_view ticker, bool arabic) {
  const FamilyLookup found = family_of_ticker(ticker);
  const FuturesFamily* f = found.family;
  if (!f) return std::nullopt;
  std::vector<std::string> parts;
  if (!f->futures_options_label.empty())
    parts.push_back(
        format_lang(arabic, "{} (futures)", "{} (العقود الآجلة)", f->futures_options_label));
  if (!f->option_tickers.empty()) {
    std::string listed;
    for (std::string_view t : f->option_tickers) {
      if ((!t.empty() && t.back() == 'W') || t == "NDXP") continue;
      if (!listed.empty()) listed += "/";
      listed += t;
    }
    parts.push_back(listed);
  }
  if (f->crypto_currency)
    parts.push_back(format_lang(arabic, "{} options (crypto)", "خيارات {} (العملات الرقمية)",
                                *f->crypto_currency));
  std::string joined;
  for (const std::string& p : parts) {
    if (!joined.empty()) joined += arabic ? "، " : ", ";
    joined += p;
  }
  return format_lang(arabic, "{} · {} — options: {}", "{} · {} — الخيارات: {}", found.ticker,
                     arabic ? f->name_ar : f->name_en, joined);
}

std::string family_source_badge(const LevelsAnswer& answer, bool arabic) {
  using level_source_detail::slice5;
  std::string time_part;
  if (const auto hhmm = slice5(answer.as_of, 16, 11)) time_part = fmt::format(" · {}Z", *hhmm);
  const std::string stale_part = answer.stale ? (arabic ? " · قديمة" : " · stale") : "";
  const std::string_view options = arabic ? "خيارات" : "options";
  if (answer.mode == "crypto")
    return fmt::format("{} · {} {}{}{}", arabic ? "خيارات العملات الرقمية" : "CRYPTO OPTIONS",
                       answer.source_symbol, options, time_part, stale_part);
  if (answer.mode == "futures") {
    std::string volume_part;
    if (const auto mmdd = slice5(answer.volume_date, 10, 5))
      volume_part = format_lang(arabic, " · volume {}", " · حجم {}", *mmdd);
    return fmt::format("{} · {} {}{}{}{}", arabic ? "تغذية العقود الآجلة" : "FUTURES FEED",
                       answer.source_symbol, options, time_part, volume_part, stale_part);
  }
  if (answer.mode == "consolidated") {
    std::string symbols;
    for (const LevelMember& m : answer.members) {
      if (m.stale) continue;
      if (!symbols.empty()) symbols += "+";
      symbols += m.symbol;
    }
    return fmt::format("{} · {}{}{}", arabic ? "مُجمَّع" : "CONSOLIDATED", symbols, time_part,
                       stale_part);
  }
  return arabic ? "سلسلة الجلسة" : "RTH CHAIN";
}

std::optional<std::string> futures_closed_notice(std::string_view ticker, bool source_is_futures,
                                                 int64_t now_ms, bool arabic) {
  using time_math::floor_div;
  const FamilyLookup found = family_of_ticker(ticker);
  bool applies = source_is_futures;
  if (found.kind == MemberKind::Futures) applies = true;
  if ((found.kind == MemberKind::Cfd || found.kind == MemberKind::Fx) && found.family &&
      found.family->futures_root)
    applies = true;
  if (!applies) return std::nullopt;

  const int64_t seconds = floor_div(now_ms, 1000);
  const int64_t local = seconds + ny_utc_offset(seconds);
  const int64_t day = floor_div(local, 86400);
  const int64_t second_of_day = local - day * 86400;
  const int weekday = weekday_of_day(day);  // 0 = Sunday

  const bool weekend = weekday == 6 || (weekday == 5 && second_of_day >= 61200) ||
                       (weekday == 0 && second_of_day < 64800);
  const bool daily_break =
      weekday >= 1 && weekday <= 4 && second_of_day >= 61200 && second_of_day <= 64799;
  if (weekend)
    return format_lang(arabic,
                       "The futures market is closed for the weekend: {}'s levels come back on "
                       "Sunday at 18:00 New "
                       "York.",
                       "سوق العقود الآجلة مغلق في عطلة نهاية الأسبوع: تعود مستويات {} يوم الأحد "
                       "الساعة 18:00 بتوقيت "
                       "نيويورك.",
                       ticker);
  if (daily_break)
    return format_lang(arabic,
                       "The futures market is in its daily break (17:00–18:00 New York): {}'s "
                       "levels come back when "
                       "it reopens at 18:00.",
                       "سوق العقود الآجلة في استراحته اليومية (17:00–18:00 بتوقيت نيويورك): تعود "
                       "مستويات {} عند إعادة "
                       "الفتح الساعة 18:00.",
                       ticker);
  return std::nullopt;
}

}  // namespace kova
