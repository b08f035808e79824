#include "core/market/quote_badges.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "core/family/price_basis.h"
#include "core/market/market_kind.h"
#include "core/time/market_calendar.h"

namespace kova {

namespace {

struct SourceSentence {
  std::string_view source;
  std::string_view en;
  std::string_view ar;
};

constexpr std::array<SourceSentence, 7> kSentences = {{
    {"tape", "the price on the option prints: runs minutes late",
     "السعر على صفقات الخيارات: يتأخر دقائق"},
    {"close", "the last regular-session close, not a live price",
     "آخر إغلاق للجلسة العادية، وليس سعراً مباشراً"},
    {"crypto", "the crypto market, 24/7", "سوق العملات الرقمية، على مدار الساعة"},
    {"futures",
     "futures, best bid / ask (1 s feed: the exchange's one-second book, a new quote every 1-2 s)",
     "العقود الآجلة، أفضل عرض / طلب (تغذية كل ثانية: دفتر البورصة لكل ثانية، سعر جديد كل 1-2 ث)"},
    {"reference", "this device's reference level: a model from option prices, not a quote",
     "المستوى المرجعي على هذا الجهاز: نموذج من أسعار الخيارات، وليس سعراً"},
    {"options feed", "the options market's own level (the platform reads it about every 6 s)",
     "مستوى سوق الخيارات نفسه (تقرؤه المنصة كل 6 ث تقريباً)"},
    {"broker CFD price", "CFD price, bid / ask", "سعر عقود الفروقات، عرض / طلب"},
}};

int64_t quote_age(const SymbolQuote& q, int64_t now_ms) {
  int64_t age = 0;
  if (__builtin_sub_overflow(now_ms, q.time, &age)) age = now_ms < 0 ? 0 : INT64_MAX;
  return std::max<int64_t>(age, 0);
}

int64_t rhythm_seconds(int64_t update_ms) {
  return std::max<int64_t>(1, std::llround(static_cast<double>(update_ms) / 1000.0));
}

std::string rhythm_text(int64_t update_ms, bool arabic) {
  return fmt::format(fmt::runtime(arabic ? "كل {} ث" : "every {} s"), rhythm_seconds(update_ms));
}

bool within_rhythm(const SymbolQuote& q, int64_t now_ms) {
  return q.update_ms > 2000 && quote_age(q, now_ms) <= q.update_ms + 2000;
}

std::string_view state_word(const SymbolQuote& q, bool arabic) {
  if (q.state == 0) return arabic ? "مباشر" : "live";
  if (q.state == 2) return arabic ? "السوق مغلق" : "market closed";
  if (q.delayed) return arabic ? "متأخر" : "delayed";
  return arabic ? "قديم" : "stale";
}

std::string close_date_label(const SymbolQuote& q, bool arabic) {
  if (!q.close_date) return {};
  return short_date_label(*q.close_date, arabic).value_or(std::string());
}

}  // namespace

std::string_view price_source_sentence(std::string_view source, bool arabic) {
  for (const SourceSentence& s : kSentences)
    if (s.source == source) return arabic ? s.ar : s.en;
  return arabic ? "لا سعر بعد" : "no price yet";
}

bool quote_gives_note(const SymbolQuote& quote) {
  if (quote.note) return true;
  return std::any_of(kSentences.begin(), kSentences.end(),
                     [&](const SourceSentence& s) { return s.source == quote.source; });
}

std::optional<std::string> close_quote_badge(const SymbolQuote& quote, bool arabic) {
  if (quote.source != "close") return std::nullopt;
  std::string label = close_date_label(quote, arabic);
  std::string word = arabic ? "إغلاق" : "CLOSE";
  if (label.empty()) return word;
  return word + " · " + label;
}

std::optional<std::string> quote_state_badge(const SymbolQuote& quote, int64_t now_ms,
                                             bool arabic) {
  if (quote.state == 0) return std::nullopt;
  if (std::optional<std::string> close = close_quote_badge(quote, arabic)) return close;
  std::string_view word;
  bool stale = quote.state != 2;
  if (stale && !quote.delayed) {
    if (within_rhythm(quote, now_ms))
      return std::string(arabic ? "يتحدث " : "UPDATES ") + rhythm_text(quote.update_ms, arabic);
    word = arabic ? "قديم" : "STALE";
  } else if (!stale) {
    word = arabic ? "مغلق" : "CLOSED";
  } else {
    word = arabic ? "متأخر" : "DELAYED";
  }
  return fmt::format("{} {}", word, fmt_hhmm_ny(quote.time));
}

std::string price_source_note(const SymbolQuote& quote, int64_t now_ms, bool arabic) {
  if (quote.note) return *quote.note;
  std::string time = fmt_hhmm_ny(quote.time) + " NY";
  if (quote.source == "close")
    return fmt::format("{} · {} {}", price_source_sentence("close", arabic),
                       close_date_label(quote, arabic), time);
  std::string_view sentence = price_source_sentence(quote.source, arabic);
  std::string age = age_ago_text(quote_age(quote, now_ms), arabic);
  if (quote.update_ms <= 2000)
    return fmt::format("{} · {} · {} · {}", sentence, state_word(quote, arabic), time, age);
  bool on_schedule = quote.state != 0 && quote.state != 2 && !quote.delayed && within_rhythm(quote, now_ms);
  std::string_view word =
      on_schedule ? std::string_view(arabic ? "في موعده" : "on schedule") : state_word(quote, arabic);
  return fmt::format("{}{}{}{} · {} · {} · {}", sentence, arabic ? " · يتحدث " : " · updates ",
                     rhythm_text(quote.update_ms, arabic),
                     arabic ? " في المصدر " : " at the source ", word, time, age);
}

}  // namespace kova
