#pragma once
// Whether levels priced in one symbol may be drawn on a pane ticker's scale
// (as they are, or multiplied by the observed price ratio) or must be
// withheld, the conversion of a level group, and the label of its origin.

#include <optional>
#include <string>
#include <string_view>

#include "core/family/price_basis.h"
#include "core/levels/levels_answer.h"
#include "platform/error.h"

namespace kova {

struct PriceRelation {
  std::optional<double> quote_price;  // the pane ticker's basis price
  std::optional<double>
      expected_ratio;  // 1 for identity; the fixed ratio when the family check applied
  std::string source;  // the symbol the answer is priced in
  std::string ticker;  // the pane's normalised ticker
  std::string basis_words;
  std::string basis_state;  // the basis state, or "none"
  double ratio = 1.0;       // pane price / source price, 1 for identity
  double source_price = 0;  // the answer's spot
  bool identity = false;
};

// The relation, or the withheld sentence (Error::text English, text_ar
// Arabic; kind refused). Identity needs no basis; otherwise the basis must be
// a usable price no older than 10 minutes when stale, and the observed ratio
// must lie within the family's band of the fixed ratio (or between 0.5 and 2
// when no fixed relation is known).
Result<PriceRelation> family_price_check(const LevelsAnswer& answer, std::string_view ticker,
                                         const std::optional<PriceBasis>& basis);

// The group on the pane's scale: price-like values (levels, marker strikes,
// profile strikes) times the ratio, rounded to 5 decimals below 5 and 2
// otherwise; exposures, counts and texts unchanged. Identity copies.
LevelGroup convert_levels_by_ratio(double ratio, bool identity, const LevelGroup& group);

// "built on SPX 5,600.00" or "converted from SPX 5,600.00 onto SPY live, 560.00 · ratio 0.10000".
std::string family_source_label(const PriceRelation& relation, bool arabic);

}  // namespace kova
