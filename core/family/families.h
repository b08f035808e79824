#pragma once
// Futures families: the static table of instrument families (index, ETFs,
// futures, CFD and spot names, FX pairs, crypto) and the ticker lookup every
// quote, level and tool goes through.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kova {

enum class MemberKind : uint8_t {
  Options = 0,  // an index or ETF with US-listed options
  Futures = 1,
  Cfd = 2,     // CFD and spot-index names
  Fx = 3,      // spot currency pair
  Crypto = 4,  // coin or coin pair
};

// One family row; constant data that never changes at run time.
struct FuturesFamily {
  std::string_view id;
  std::string_view name_en;
  std::string_view name_ar;
  std::string_view futures_options_label;            // empty for the crypto families
  std::span<const std::string_view> option_tickers;  // first one is the regular-hours chain
  std::optional<std::string_view> futures_root;
  std::optional<std::string_view> crypto_currency;
  double band = 0.1;  // relative tolerance of an observed price ratio
};

// One member ticker of a family.
struct FamilyMember {
  std::optional<double> ratio;  // member price ~ ratio x family base price
  std::string_view ticker;
  std::string_view family_id;
  MemberKind kind = MemberKind::Options;
};

// The answer of every lookup. A ticker outside the table has no family and
// reads as kind Options; callers tell members apart only by `family`.
struct FamilyLookup {
  std::optional<double> ratio;
  std::string ticker;  // the normalised ticker, always set
  const FuturesFamily* family = nullptr;
  MemberKind kind = MemberKind::Options;
};

// The 18 family rows and the 61 member rows, in table order.
std::span<const FuturesFamily> futures_families();
std::span<const FamilyMember> family_members();

// Normalises the ticker (trim, upper-case, exchange prefix, "/" and "$",
// ".CFD", continuous "1!" and futures contract codes such as ESZ5) and looks
// it up. Allocates only the normalised text.
FamilyLookup family_of_ticker(std::string_view ticker);

// True when every field of the two rows is equal.
bool family_equal(const FuturesFamily& a, const FuturesFamily& b);

// True for futures, CFD, FX and crypto members (kind other than Options).
bool is_non_option_member(std::string_view ticker);

// The futures root for families whose options trade only on the futures
// (HG, NG, ZN, 6E, 6B, 6A, 6J, 6C, 6S); absent otherwise.
std::optional<std::string_view> futures_only_root(std::string_view ticker);

}  // namespace kova
