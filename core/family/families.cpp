#include "core/family/families.h"

#include <array>

#include "core/text/symbol_text.h"
#include "core/text/white_space.h"

namespace kova {

namespace families_detail {

using namespace std::string_view_literals;

constexpr std::array<std::string_view, 4> spx_options = {"SPX"sv, "SPXW"sv, "SPY"sv, "XSP"sv};
constexpr std::array<std::string_view, 3> ndx_options = {"QQQ"sv, "NDX"sv, "NDXP"sv};
constexpr std::array<std::string_view, 3> rut_options = {"RUT"sv, "RUTW"sv, "IWM"sv};
constexpr std::array<std::string_view, 1> dji_options = {"DIA"sv};
constexpr std::array<std::string_view, 1> gold_options = {"GLD"sv};
constexpr std::array<std::string_view, 1> silver_options = {"SLV"sv};
constexpr std::array<std::string_view, 1> btc_options = {"IBIT"sv};
constexpr std::array<std::string_view, 1> eth_options = {"ETHA"sv};
constexpr std::span<const std::string_view> no_options{};

constexpr std::optional<std::string_view> none;

const std::array<FuturesFamily, 18> family_table = {{
    {"SPX", "S&P 500", "إس آند بي 500", "ES options", spx_options, "ES"sv, none, 0.1},
    {"NDX", "Nasdaq 100", "ناسداك 100", "NQ options", ndx_options, "NQ"sv, none, 0.1},
    {"RUT", "Russell 2000", "راسل 2000", "RTY options", rut_options, "RTY"sv, none, 0.1},
    {"DJI", "Dow Jones", "داو جونز", "Dow options (OYM)", dji_options, "YM"sv, none, 0.1},
    {"GOLD", "gold", "الذهب", "OG (gold options on GC futures)", gold_options, "GC"sv, none, 0.25},
    {"SILVER", "silver", "الفضة", "SO (silver options on SI futures)", silver_options, "SI"sv, none,
     0.25},
    {"OIL", "crude oil", "النفط الخام", "LO (crude options on CL futures)", no_options, "CL"sv,
     none, 0.25},
    {"NATGAS", "natural gas", "الغاز الطبيعي", "ON (gas options on NG futures)", no_options, "NG"sv,
     none, 0.25},
    {"COPPER", "copper", "النحاس", "HXE (copper options on HG futures)", no_options, "HG"sv, none,
     0.25},
    {"TNOTE", "10-year Treasury note", "سندات الخزانة 10 سنوات", "OZN (options on ZN futures)",
     no_options, "ZN"sv, none, 0.1},
    {"EUR", "euro", "اليورو", "EUU (euro options on 6E futures)", no_options, "6E"sv, none, 0.1},
    {"GBP", "British pound", "الجنيه الإسترليني", "GBU (pound options on 6B futures)", no_options,
     "6B"sv, none, 0.1},
    {"AUD", "Australian dollar", "الدولار الأسترالي", "ADU (options on 6A futures)", no_options,
     "6A"sv, none, 0.1},
    {"JPY", "Japanese yen (per USD, 6J)", "الين الياباني (6J)", "JPU (options on 6J futures)",
     no_options, "6J"sv, none, 0.1},
    {"CAD", "Canadian dollar (6C)", "الدولار الكندي (6C)", "CAU (options on 6C futures)",
     no_options, "6C"sv, none, 0.1},
    {"CHF", "Swiss franc (6S)", "الفرنك السويسري (6S)", "CHU (options on 6S futures)", no_options,
     "6S"sv, none, 0.1},
    {"BTC", "bitcoin", "بيتكوين", "", btc_options, none, "BTC"sv, 0.35},
    {"ETH", "ether", "إيثريوم", "", eth_options, none, "ETH"sv, 0.35},
}};

constexpr MemberKind O = MemberKind::Options;
constexpr MemberKind F = MemberKind::Futures;
constexpr MemberKind C = MemberKind::Cfd;
constexpr MemberKind X = MemberKind::Fx;
constexpr MemberKind K = MemberKind::Crypto;

const std::array<FamilyMember, 61> member_table = {{
    {1.0, "SPX", "SPX", O},
    {1.0, "SPXW", "SPX", O},
    {0.1, "SPY", "SPX", O},
    {0.1, "XSP", "SPX", O},
    {1.0, "ES", "SPX", F},
    {1.0, "MES", "SPX", F},
    {1.0, "US500", "SPX", C},
    {1.0, "SPX500", "SPX", C},
    {1.0, "SP500", "SPX", C},
    {1.0, "NDX", "NDX", O},
    {1.0, "NDXP", "NDX", O},
    {0.0241, "QQQ", "NDX", O},
    {1.0, "NQ", "NDX", F},
    {1.0, "MNQ", "NDX", F},
    {1.0, "USTEC", "NDX", C},
    {1.0, "NAS100", "NDX", C},
    {1.0, "US100", "NDX", C},
    {1.0, "RUT", "RUT", O},
    {1.0, "RUTW", "RUT", O},
    {0.1, "IWM", "RUT", O},
    {1.0, "RTY", "RUT", F},
    {1.0, "M2K", "RUT", F},
    {1.0, "US2000", "RUT", C},
    {0.01, "DIA", "DJI", O},
    {1.0, "YM", "DJI", F},
    {1.0, "MYM", "DJI", F},
    {1.0, "US30", "DJI", C},
    {0.0908, "GLD", "GOLD", O},
    {1.0, "GC", "GOLD", F},
    {1.0, "MGC", "GOLD", F},
    {1.0, "XAUUSD", "GOLD", C},
    {1.0, "XAU", "GOLD", C},
    {1.0, "GOLDUSD", "GOLD", C},
    {0.92, "SLV", "SILVER", O},
    {1.0, "SI", "SILVER", F},
    {1.0, "XAGUSD", "SILVER", C},
    {1.0, "XAG", "SILVER", C},
    {1.0, "CL", "OIL", F},
    {1.0, "MCL", "OIL", F},
    {1.0, "USOIL", "OIL", C},
    {1.0, "XTIUSD", "OIL", C},
    {1.0, "WTI", "OIL", C},
    {1.0, "NG", "NATGAS", F},
    {1.0, "HG", "COPPER", F},
    {1.0, "ZN", "TNOTE", F},
    {1.0, "6E", "EUR", F},
    {1.0, "EURUSD", "EUR", X},
    {1.0, "6B", "GBP", F},
    {1.0, "GBPUSD", "GBP", X},
    {1.0, "6A", "AUD", F},
    {1.0, "AUDUSD", "AUD", X},
    {1.0, "6J", "JPY", F},
    {1.0, "6C", "CAD", F},
    {1.0, "6S", "CHF", F},
    {1.0, "BTC", "BTC", K},
    {1.0, "BTCUSD", "BTC", K},
    {1.0, "XBTUSD", "BTC", K},
    {std::nullopt, "IBIT", "BTC", O},
    {1.0, "ETH", "ETH", K},
    {1.0, "ETHUSD", "ETH", K},
    {std::nullopt, "ETHA", "ETH", O},
}};

constexpr std::array<std::string_view, 6> micro_roots = {"MES"sv, "MNQ"sv, "M2K"sv,
                                                         "MYM"sv, "MGC"sv, "MCL"sv};

const FamilyMember* find_member(std::string_view ticker) {
  for (const FamilyMember& m : member_table)
    if (m.ticker == ticker) return &m;
  return nullptr;
}

const FuturesFamily* find_family(std::string_view id) {
  for (const FuturesFamily& f : family_table)
    if (f.id == id) return &f;
  return nullptr;
}

bool is_month_code(char c) {
  constexpr std::string_view months = "FGHJKMNQUVXZ";
  return months.find(c) != std::string_view::npos;
}

// A contract code is root + one month letter + one or two digits.
bool root_matches(std::string_view text, std::string_view root) {
  if (text.size() < root.size() || text.substr(0, root.size()) != root) return false;
  const std::string_view rest = text.substr(root.size());
  if (rest.size() < 2 || rest.size() > 3 || !is_month_code(rest[0])) return false;
  for (char c : rest.substr(1))
    if (c < '0' || c > '9') return false;
  return true;
}

std::string contract_root_or(std::string text) {
  std::string copy = ascii_upper_text(trim_white_space(text));
  size_t slash = 0;
  while (slash < copy.size() && copy[slash] == '/') ++slash;
  const std::string_view code = std::string_view(copy).substr(slash);
  for (const FuturesFamily& f : family_table)
    if (f.futures_root && root_matches(code, *f.futures_root)) return std::string(*f.futures_root);
  for (std::string_view root : micro_roots)
    if (root_matches(code, root)) return std::string(root);
  return text;
}

std::string normalise_ticker(std::string_view raw) {
  std::string text = ascii_upper_text(trim_white_space(raw));
  if (const size_t colon = text.rfind(':'); colon != std::string::npos) text.erase(0, colon + 1);
  size_t lead = 0;
  while (lead < text.size() && (text[lead] == '/' || text[lead] == '$')) ++lead;
  text.erase(0, lead);
  constexpr std::string_view cfd = ".CFD";
  if (text.size() >= cfd.size() && std::string_view(text).substr(text.size() - cfd.size()) == cfd)
    text.resize(text.size() - cfd.size());
  if (!find_member(text)) {
    std::string_view stem = text;
    while (!stem.empty() && stem.back() == '!') stem.remove_suffix(1);
    if (!stem.empty() && stem.back() == '1') {
      stem.remove_suffix(1);
      if (find_member(stem)) text = std::string(stem);
    }
  }
  return contract_root_or(std::move(text));
}

template <class T>
bool same_optional(const std::optional<T>& a, const std::optional<T>& b) {
  return a.has_value() == b.has_value() && (!a || *a == *b);
}

}  // namespace families_detail

std::span<const FuturesFamily> futures_families() { return families_detail::family_table; }
std::span<const FamilyMember> family_members() { return families_detail::member_table; }

FamilyLookup family_of_ticker(std::string_view ticker) {
  FamilyLookup out;
  out.ticker = families_detail::normalise_ticker(ticker);
  if (const FamilyMember* m = families_detail::find_member(out.ticker)) {
    out.ratio = m->ratio;
    out.family = families_detail::find_family(m->family_id);
    out.kind = m->kind;
  }
  return out;
}

bool family_equal(const FuturesFamily& a, const FuturesFamily& b) {
  if (a.band != b.band || a.id != b.id || a.name_en != b.name_en || a.name_ar != b.name_ar)
    return false;
  if (!families_detail::same_optional(a.futures_root, b.futures_root)) return false;
  if (a.futures_options_label != b.futures_options_label) return false;
  if (!families_detail::same_optional(a.crypto_currency, b.crypto_currency)) return false;
  if (a.option_tickers.size() != b.option_tickers.size()) return false;
  for (size_t i = 0; i < a.option_tickers.size(); ++i)
    if (a.option_tickers[i] != b.option_tickers[i]) return false;
  return true;
}

bool is_non_option_member(std::string_view ticker) {
  return family_of_ticker(ticker).kind != MemberKind::Options;
}

std::optional<std::string_view> futures_only_root(std::string_view ticker) {
  using namespace std::string_view_literals;
  constexpr std::array<std::string_view, 9> roots = {"HG"sv, "NG"sv, "ZN"sv, "6E"sv, "6B"sv,
                                                     "6A"sv, "6J"sv, "6C"sv, "6S"sv};
  const FamilyLookup found = family_of_ticker(ticker);
  if (!found.family || !found.family->futures_root) return std::nullopt;
  for (std::string_view root : roots)
    if (*found.family->futures_root == root) return root;
  return std::nullopt;
}

}  // namespace kova
