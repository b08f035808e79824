#include "native/src/charts/reference_note.h"

#include <cmath>

#include <fmt/format.h>

#include "core/family/families.h"
#include "core/family/price_basis.h"
#include "native/src/charts/price_relation.h"

namespace kova::charts {

std::optional<std::string> level_reference_note(const LevelsAnswer& a, bool ar, std::optional<double> quote) {
  if (a.mode != "consolidated" || a.built_on.value_or("") != "close") return std::nullopt;
  std::string date;
  if (a.close_date) date = short_date_label(*a.close_date, ar).value_or(*a.close_date);
  std::string note = fmt::format(fmt::runtime(ar ? "دُمجت على إغلاق {} ({} {})" : "merged on the {} close ({} {})"), date,
                                 a.source_symbol, format_price_adaptive(a.spot));
  const LevelMember* futures = nullptr;
  for (const LevelMember& m : a.members)
    if (m.kind == "futures") {
      futures = &m;
      break;
    }
  if (!futures) return note;
  const std::string& part = futures->symbol;
  if (futures->mapped_on.value_or("") == "close") {
    note += fmt::format(fmt::runtime(ar ? " · جزء {} بنسبة النقد إلى العقد الآجل عند ذلك الإغلاق"
                                        : " · its {} part at that close's cash-futures ratio"),
                        part);
    return note;
  }
  const double f = futures->spot.value_or(0);
  if (!quote || !(f > 0) || !(*quote > 0)) return note;
  const double pct = (*quote / f - 1) * 100;
  if (!(std::fabs(pct) >= 0.05)) return note;
  const double points = std::fabs(a.spot * pct / 100);
  if (ar)
    note += fmt::format(" · جزء {} موضوع بسعره الآن: {:.2f} % ({:.0f} نقطة) {} مما يضعه التقدير من العقد الآجل", part,
                        std::fabs(pct), points, pct < 0 ? "تحت" : "فوق");
  else
    note += fmt::format(" · its {} part is placed at {} now: {:.2f} % ({:.0f} pts) {} where the estimate from the "
                        "future puts it",
                        part, part, std::fabs(pct), points, pct < 0 ? "below" : "above");
  return note;
}

std::optional<std::string> level_reference_note_now(const ChartSources* sources,
                                                    const LevelsAnswer& a, bool ar,
                                                    int64_t now_ms) {
  std::optional<double> quote;
  const FamilyLookup f = family_of_ticker(a.source_symbol);
  if (f.kind == MemberKind::Options && f.ratio && f.family && f.family->futures_root)
    if (const std::optional<FuturesReference> q =
            family_reference_quote(sources, *f.family->futures_root, now_ms))
      quote = q->price;
  return level_reference_note(a, ar, quote);
}

}  // namespace kova::charts
