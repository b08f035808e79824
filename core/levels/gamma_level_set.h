#pragma once
// The device's dealer-gamma level set of one underlying, computed from the
// contracts of an option chain and the current price: per-strike exposure,
// walls with their secondary markers, zero gamma, net exposure and regime.
// Dealer convention: calls count positive, puts negative, contract size 100,
// dollars per 1 % move of the underlying.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/levels/secondary_marker.h"

namespace kova {

struct GammaContractRow {
  std::optional<double> iv;     // implied volatility, a fraction a year; set only when > 0
  std::optional<double> years;  // time to expiry in years
  double strike = 0;
  double gamma = 0;  // Black-Scholes gamma per share
  double open_interest = 0;
  bool is_call = true;
};

struct StrikeGexRow {
  double strike = 0;
  double call_gex = 0;  // dollars per 1 % move, 2 decimals
  double put_gex = 0;   // zero or negative
  double net_gex = 0;
};

struct GammaLevelSet {
  std::optional<double> zero_gamma;  // price where total dealer gamma changes sign, 2 decimals
  std::optional<double> call_wall;
  std::optional<double> put_wall;
  std::optional<SecondaryMarker> call_wall_secondary;
  std::optional<SecondaryMarker> put_wall_secondary;
  std::vector<StrikeGexRow> rows;  // ascending by strike
  std::string regime;              // "positive" or "negative"
  double spot = 0;
  double net_gex = 0;          // 2 decimals
  double net_gex_bn = 0;       // billions, 4 decimals
  double net_gex_at_spot = 0;  // model total at the price, 2 decimals
};

// The level set, or none when the price is not a finite number above 0 or no
// row is usable (strike > 0, open interest > 0, finite gamma). Rows with an
// iv and years above 0 also feed the price-grid model (zero gamma over
// +-10 % of the price on 81 points, and the regime at the price). Pure; costs
// 82 gamma evaluations per priced contract.
std::optional<GammaLevelSet> gamma_levels_from_profile(std::span<const GammaContractRow> rows,
                                                       double spot);

}  // namespace kova
