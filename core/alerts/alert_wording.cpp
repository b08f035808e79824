#include "core/alerts/alert_wording.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "core/text/duration_text.h"
#include "core/text/number_text.h"
#include "core/time/date_text.h"
#include "core/time/market_calendar.h"

namespace kova::alerts {

namespace {

struct WordPair {
  const char* en;
  const char* ar;
};

constexpr std::array<WordPair, 4> kGapReasonTexts{{
    {"watching has just begun and the time window is not full yet",
     "بدأت المراقبة للتو والنافذة الزمنية لم تكتمل بعد"},
    {"the connection dropped inside the window", "انقطع الاتصال داخل النافذة"},
    {"the feed was too busy and some prints were not delivered", "البث مزدحم ولم تصل بعض الصفقات"},
    {"the window held more prints than this rule may keep", "النافذة تضم صفقات أكثر مما تحتفظ به القاعدة"},
}};

constexpr std::array<WordPair, 9> kMeasureLabels{{
    {"Bought premium", "العلاوة المشتراة"},
    {"Sold premium", "العلاوة المباعة"},
    {"Net premium (bought − sold)", "صافي العلاوة (شراء − بيع)"},
    {"Total premium", "إجمالي العلاوة"},
    {"Contracts", "عدد العقود"},
    {"Number of prints", "عدد الصفقات"},
    {"Largest single print", "أكبر صفقة واحدة"},
    {"Sold ÷ bought premium", "العلاوة المباعة ÷ المشتراة"},
    {"Bought ÷ sold premium", "العلاوة المشتراة ÷ المباعة"},
}};

constexpr std::array<WordPair, 9> kMeasurePhrases{{
    {"{} bought", "{} مشتراة"},
    {"{} sold", "{} مباعة"},
    {"{} net (bought − sold)", "{} صافي (شراء − بيع)"},
    {"{} traded", "{} إجمالاً"},
    {"{} contracts", "{} عقد"},
    {"{} prints", "{} صفقة"},
    {"largest print {}", "أكبر صفقة {}"},
    {"sold is {} the bought premium", "المباعة {} المشتراة"},
    {"bought is {} the sold premium", "المشتراة {} المباعة"},
}};

std::string wording_pick(const WordPair& w, bool ar) { return ar ? w.ar : w.en; }

std::string wording_fill(std::string pattern, const std::string& value) {
  if (const size_t at = pattern.find("{}"); at != std::string::npos) pattern.replace(at, 2, value);
  return pattern;
}

std::string two_decimals(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// A strike without decimals when whole, else up to three.
std::string wording_strike(double strike) {
  if (std::isfinite(strike) && strike == std::trunc(strike) && std::fabs(strike) < 1e15) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", strike);
    return buf;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", strike);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

std::string gap_reason_text(uint8_t reason, bool ar) {
  return reason < kGapReasonTexts.size() ? wording_pick(kGapReasonTexts[reason], ar) : std::string();
}

std::string rule_scope_text(const Rule& r, bool ar) {
  std::string scope;
  const auto& t = r.scope.tickers;
  if (t.empty()) {
    scope = ar ? "كل الرموز" : "all tickers";
  } else {
    const size_t shown = t.size() <= 4 ? t.size() : 3;
    for (size_t i = 0; i < shown; ++i) scope += (i ? ", " : "") + t[i];
    if (t.size() > 4) scope += std::string(ar ? " +" : " +") + std::to_string(t.size() - 3) + (ar ? " رمزاً" : " more");
  }
  if (r.scope.type == ContractType::call) scope += ar ? " · Call" : " calls";
  if (r.scope.type == ContractType::put) scope += ar ? " · Put" : " puts";
  if (r.scope.side == SideFilter::bought) scope += ar ? "، المشتراة فقط" : ", bought only";
  if (r.scope.side == SideFilter::sold) scope += ar ? "، المباعة فقط" : ", sold only";
  if (r.scope.dte_max) {
    const uint32_t lo = r.scope.dte_min.value_or(0);
    if (lo == 0 && *r.scope.dte_max == 0) {
      scope += " · 0DTE";
    } else {
      scope += " · DTE " + std::to_string(lo) + "–" + std::to_string(*r.scope.dte_max);
    }
  } else if (r.scope.dte_min) {
    scope += " · DTE ≥ " + std::to_string(*r.scope.dte_min);
  }
  if (r.scope.min_premium > 0)
    scope += (ar ? " · صفقات ≥ " : " · prints ≥ ") + format_money_compact(r.scope.min_premium);
  const std::string group = r.group == Group::contract ? (ar ? "لكل عقد" : "per contract")
                            : r.group == Group::ticker ? (ar ? "لكل رمز" : "per ticker")
                                                       : (ar ? "بالمجموع" : "in total");
  const std::string window =
      r.window_secs == 0 ? (ar ? "كل صفقة منفردة" : "each single print")
                         : (ar ? "خلال " : "in ") +
                               duration_text(static_cast<int64_t>(r.window_secs) * 1000, lang_from_arabic(ar));
  return wording_pick(kMeasureLabels[static_cast<size_t>(r.measure)], ar) + " " +
         (r.cmp == Cmp::ge ? "≥" : "≤") + " " + format_measure_value(r.measure, r.threshold) + " · " + scope +
         " · " + group + " · " + window;
}

std::string rule_group_label(const AlertEvent& e, bool ar) {
  if (!e.contract) {
    if (e.group == Group::scope) return ar ? "مجموع النطاق" : "Whole scope";
    return e.ticker;
  }
  std::string out = e.ticker + " " + wording_strike(e.strike) + " " + (e.put ? "Put" : "Call");
  if (e.contract->expiry.size() == 10 && e.contract->expiry[4] == '-' && e.contract->expiry[7] == '-')
    if (const auto day = parse_date_epoch_day(e.contract->expiry)) {
      static constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
      const CivilDate d = civil_from_days(*day);
      out += ar ? " " + std::to_string(d.day) + "/" + std::to_string(d.month)
                : std::string(" ") + kMonths[static_cast<size_t>(d.month - 1)] + " " + std::to_string(d.day);
    }
  return out;
}

std::string alert_line_text(const AlertEvent& e, bool ar) {
  if (e.notice) return ar ? e.notice->line_ar : e.notice->line_en;
  const std::string phrase =
      wording_fill(wording_pick(kMeasurePhrases[static_cast<size_t>(e.measure)], ar), format_measure_value(e.measure, e.value));
  const std::string span =
      e.window_secs > 0 && e.facts.prints > 1
          ? (ar ? "خلال " : "in ") + duration_text(e.facts.span_ms, lang_from_arabic(ar))
          : std::string(ar ? "في صفقة واحدة" : "in one print");
  return rule_group_label(e, ar) + ": " + phrase + " " + span;
}

std::string alert_caveat_text(const AlertEvent& e, bool ar) {
  if (e.notice) return ar ? e.notice->why_ar : e.notice->why_en;
  const std::string where = e.facts.largest_side == 0   ? (ar ? "على سعر الطلب" : "at the ask")
                            : e.facts.largest_side == 1 ? (ar ? "على سعر العرض" : "at the bid")
                                                        : (ar ? "بين العرض والطلب" : "between bid and ask");
  const std::string grouped = format_int_grouped(static_cast<double>(e.facts.largest_size));
  const std::string size = ar ? grouped + " عقد" : e.facts.largest_size == 1 ? "1 contract" : grouped + " contracts";
  std::string out;
  if (e.facts.prints > 1 && e.window_secs > 0) {
    const std::string n = format_int_grouped(static_cast<double>(e.facts.prints));
    out = ar ? n + " صفقة، أكبرها " + size + " " + where + "."
             : n + " prints, largest " + size + " " + where + ".";
  } else {
    const std::string price = two_decimals(e.facts.largest_price);
    out = ar ? size + " بسعر " + price + " " + where + "." : size + " at " + price + ", " + where + ".";
  }
  if (e.measure == Measure::net_premium || is_ratio(e.measure))
    out += ar ? " المشتراة " + format_money_compact(e.facts.bought) + "، المباعة " + format_money_compact(e.facts.sold) + "."
              : " Bought " + format_money_compact(e.facts.bought) + ", sold " + format_money_compact(e.facts.sold) + ".";
  if (e.caveat != kNoCaveat)
    out += (ar ? " هذا حد أدنى: " : " At least this much: ") + gap_reason_text(e.caveat, ar) + ".";
  if (e.floor_note)
    out += ar ? " احتُسبت الصفقات من " + format_money_compact(*e.floor_note) + " فأكثر فقط."
              : " Only prints of " + format_money_compact(*e.floor_note) + " or more were counted.";
  return out;
}

}  // namespace kova::alerts
