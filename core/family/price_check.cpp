#include "core/family/price_check.h"

#include <cmath>

#include "core/family/families.h"
#include "core/levels/level_format.h"

namespace kova {

namespace price_check_detail {

std::string_view without_one_suffix(std::string_view t) {
  if (!t.empty() && (t.back() == 'W' || t.back() == 'P')) t.remove_suffix(1);
  return t;
}

bool same_family(const FamilyLookup& a, const FamilyLookup& b) {
  return a.family && b.family && family_equal(*a.family, *b.family);
}

bool equivalent(const FamilyLookup& a, const FamilyLookup& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case MemberKind::Options:
      return same_family(a, b) && without_one_suffix(a.ticker) == without_one_suffix(b.ticker);
    case MemberKind::Futures:
      return same_family(a, b) && (a.ratio.has_value() == b.ratio.has_value()) &&
             (!a.ratio || *a.ratio == *b.ratio);
    case MemberKind::Crypto:
      return (!a.family && !b.family) || same_family(a, b);
    default:
      return false;
  }
}

double convert_one(double v, double r) {
  const double y = v * r;
  return round_to(y, y < 5 ? 5 : 2);
}

void convert_optional(std::optional<double>& v, double r) {
  if (v) *v = convert_one(*v, r);
}

tl::unexpected<Error> withheld(std::string en, std::string ar) {
  return fail(std::move(en), std::move(ar), ErrorKind::refused);
}

}  // namespace price_check_detail

Result<PriceRelation> family_price_check(const LevelsAnswer& answer, std::string_view ticker,
                                         const std::optional<PriceBasis>& basis) {
  using namespace price_check_detail;
  const std::string source = answer.mode == "consolidated" && !answer.source_symbol.empty()
                                 ? answer.source_symbol
                                 : answer.price_of;
  const FamilyLookup a = family_of_ticker(ticker);
  const FamilyLookup b = family_of_ticker(source);

  PriceRelation rel;
  rel.source = source;
  rel.ticker = a.ticker;
  rel.source_price = answer.spot;
  rel.basis_words = basis ? basis->words : "";
  rel.basis_state = basis ? basis->state : "none";

  if (a.ticker == b.ticker || equivalent(a, b)) {
    if (basis) rel.quote_price = basis->price;
    rel.expected_ratio = 1.0;
    rel.ratio = 1.0;
    rel.identity = true;
    return rel;
  }

  if (!basis || !(std::isfinite(basis->price) && basis->price > 0))
    return withheld(
        fmt::format(
            "No price for {} on this device yet, so the levels from {} cannot be put on its scale.",
            a.ticker, source),
        fmt::format("لا سعر لـ {} على هذا الجهاز بعد، فلا يمكن وضع مستويات {} على مقياسه.",
                    a.ticker, source));
  if (basis->state == "stale" && basis->age_s > 600) {
    const std::string minutes = format_fixed(std::round(basis->age_s / 60), 0);
    return withheld(
        fmt::format("The price of {} is {} min old, too old to convert the levels from {}.",
                    a.ticker, minutes, source),
        fmt::format("عمر سعر {} {} دقيقة، وهو أقدم من أن تُحوَّل به مستويات {}.", a.ticker, minutes,
                    source));
  }
  if (!(answer.spot > 0))
    return withheld(fmt::format("The source {} has no price to convert from.", source),
                    fmt::format("المصدر {} بلا سعر يُحوَّل منه.", source));

  const double u = basis->price / answer.spot;
  if (b.ratio && *b.ratio > 0 && a.ratio && same_family(a, b)) {
    const double expected = *a.ratio / *b.ratio;
    const double band = a.family->band;
    if (!((1 - band) * expected < u && u < (1 + band) * expected)) {
      const std::string pct = format_shortest(band * 100);
      return withheld(
          fmt::format(
              "{} {:.2f} against {} {:.2f} is a ratio of {:.4f}, outside the family's expected "
              "{:.4f} (±{} %): the levels are withheld rather than drawn off-scale.",
              a.ticker, basis->price, source, answer.spot, u, expected, pct),
          fmt::format(
              "{} {:.2f} مقابل {} {:.2f} نسبة {:.4f}، خارج النسبة المتوقعة للعائلة {:.4f} (±{} %): "
              "حُجبت المستويات بدلاً من رسمها على مقياس خاطئ.",
              a.ticker, basis->price, source, answer.spot, u, expected, pct));
    }
    rel.expected_ratio = expected;
  } else if (!(0.5 < u && u < 2)) {
    return withheld(
        fmt::format(
            "{} and {} have no known price relation (ratio {:.4f}): the levels are withheld rather "
            "than drawn off-scale.",
            a.ticker, source, u),
        fmt::format(
            "لا علاقة سعرية معروفة بين {} و{} (النسبة {:.4f}): حُجبت المستويات بدلاً من رسمها على "
            "مقياس خاطئ.",
            a.ticker, source, u));
  }
  rel.quote_price = basis->price;
  rel.ratio = u;
  rel.identity = false;
  return rel;
}

LevelGroup convert_levels_by_ratio(double ratio, bool identity, const LevelGroup& group) {
  using price_check_detail::convert_one;
  using price_check_detail::convert_optional;
  LevelGroup out = group;
  if (identity) return out;
  convert_optional(out.gamma_flip, ratio);
  convert_optional(out.zero_gamma, ratio);
  convert_optional(out.call_wall, ratio);
  convert_optional(out.put_wall, ratio);
  convert_optional(out.vol_gamma_flip, ratio);
  convert_optional(out.vol_max_gex, ratio);
  convert_optional(out.vol_min_gex, ratio);
  convert_optional(out.call_oi_max, ratio);
  convert_optional(out.put_oi_max, ratio);
  if (out.call_marker) out.call_marker->strike = convert_one(out.call_marker->strike, ratio);
  if (out.put_marker) out.put_marker->strike = convert_one(out.put_marker->strike, ratio);
  for (ProfileRow& row : out.profile) row.strike = convert_one(row.strike, ratio);
  return out;
}

std::string family_source_label(const PriceRelation& rel, bool arabic) {
  const std::string source_price = format_price_adaptive(rel.source_price);
  if (rel.identity)
    return format_lang(arabic, "built on {} {}", "مبنية على {} {}", rel.source, source_price);
  std::string target;
  if (!rel.basis_words.empty()) {
    const size_t cut = rel.basis_words.find(" (");
    target = rel.basis_words.substr(0, cut);
  } else {
    target = fmt::format("{} {}", rel.ticker,
                         rel.quote_price ? format_price_adaptive(*rel.quote_price) : "");
  }
  return format_lang(arabic, "converted from {} {} onto {} · ratio {:.5f}",
                     "محوّلة من {} {} على {} · النسبة {:.5f}", rel.source, source_price, target,
                     rel.ratio);
}

}  // namespace kova
