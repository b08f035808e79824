#include "core/levels/futures_group.h"

#include <array>
#include <string>
#include <utility>

#include "core/text/symbol_text.h"
#include "core/text/white_space.h"

namespace kova {

namespace futures_group_detail {

using namespace std::string_view_literals;

struct GroupRow {
  std::string_view key;
  std::string_view index_root;
  std::string_view futures_root;
  std::span<const std::string_view> aliases;
};

constexpr std::array<std::string_view, 4> spx_aliases = {"SPXW"sv, "SPY"sv, "XSP"sv, "SPX"sv};
constexpr std::array<std::string_view, 3> ndx_aliases = {"NDXP"sv, "QQQ"sv, "NDX"sv};
constexpr std::array<std::string_view, 2> rut_aliases = {"RUTW"sv, "RUT"sv};
constexpr std::array<std::string_view, 1> gc_aliases = {"GLD"sv};
constexpr std::array<std::string_view, 1> si_aliases = {"SLV"sv};
constexpr std::array<std::string_view, 1> cl_aliases = {"USO"sv};
constexpr std::array<std::string_view, 1> ym_aliases = {"DIA"sv};

constexpr std::array<GroupRow, 7> group_rows = {{
    {"SPX", "SPX", "ES", spx_aliases},
    {"NDX", "NDX", "NQ", ndx_aliases},
    {"RUT", "RUT", "RTY", rut_aliases},
    {"GC", "GC", "GC", gc_aliases},
    {"SI", "SI", "SI", si_aliases},
    {"CL", "CL", "CL", cl_aliases},
    {"YM", "YM", "YM", ym_aliases},
}};

constexpr std::array<std::string_view, 11> fixed_keys = {"SPX"sv, "NDX"sv,  "RUT"sv,  "BTC"sv,
                                                         "ETH"sv, "PALL"sv, "PPLT"sv, "GC"sv,
                                                         "SI"sv,  "CL"sv,   "YM"sv};

constexpr std::array<std::pair<std::string_view, std::string_view>, 28> alias_keys = {{
    {"SPXW", "SPX"},  {"SPY", "SPX"},  {"XSP", "SPX"}, {"ES", "SPX"},    {"MES", "SPX"},
    {"US500", "SPX"}, {"NDXP", "NDX"}, {"QQQ", "NDX"}, {"NQ", "NDX"},    {"MNQ", "NDX"},
    {"USTEC", "NDX"}, {"RUTW", "RUT"}, {"RTY", "RUT"}, {"M2K", "RUT"},   {"GLD", "GC"},
    {"XAUUSD", "GC"}, {"MGC", "GC"},   {"SLV", "SI"},  {"XAGUSD", "SI"}, {"USO", "CL"},
    {"USOIL", "CL"},  {"MCL", "CL"},   {"DIA", "YM"},  {"US30", "YM"},   {"MYM", "YM"},
    {"IBIT", "BTC"},  {"ETHA", "ETH"}, {"OG", "GC"},
}};

std::optional<std::string_view> group_key(std::string_view input) {
  for (std::string_view k : fixed_keys)
    if (k == input) return k;
  for (const auto& [alias, key] : alias_keys)
    if (alias == input) return key;
  return std::nullopt;
}

}  // namespace futures_group_detail

std::optional<FuturesGroup> futures_group_for_symbol(std::string_view symbol) {
  using namespace futures_group_detail;
  const std::string clean = ascii_upper_text(trim_white_space(symbol));
  std::string_view bare = clean;
  while (!bare.empty() && bare.front() == '/') bare.remove_prefix(1);
  const std::string key_input = ascii_upper_text(trim_white_space(bare));
  const std::optional<std::string_view> key = group_key(key_input);
  if (!key) return std::nullopt;
  for (const GroupRow& row : group_rows) {
    if (row.key != *key) continue;
    FuturesGroup group{row.index_root, "futures", row.futures_root, row.aliases, row.futures_root};
    for (std::string_view alias : row.aliases) {
      if (alias == bare) {
        group.session = "rth";
        group.symbol = alias;
        break;
      }
    }
    return group;
  }
  return std::nullopt;
}

}  // namespace kova
