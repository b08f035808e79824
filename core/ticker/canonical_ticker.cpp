#include "core/ticker/canonical_ticker.h"

#include <array>
#include <utility>

#include "core/text/symbol_text.h"
#include "core/text/white_space.h"

namespace kova {

namespace canonical_ticker_detail {

constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kRootAliases{{
    {"XBT", "BTC"},
    {"SPXW", "SPX"},
    {"NDXP", "NDX"},
    {"RUTW", "RUT"},
    {"VIXW", "VIX"},
    {"BTCUSD", "BTC"},
    {"BTCUSDT", "BTC"},
    {"ETHUSD", "ETH"},
    {"ETHUSDT", "ETH"},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kCfdAliases{{
    {"XAU", "XAUUSD"},
    {"GOLDUSD", "XAUUSD"},
    {"XAG", "XAGUSD"},
    {"US100", "USTEC"},
    {"NAS100", "USTEC"},
    {"SP500", "US500"},
    {"SPX500", "US500"},
}};

constexpr std::array<std::string_view, 14> kCfdNames{
    "US500",  "USTEC",  "US30",   "DE40",   "US2000", "XAUUSD", "XAGUSD",
    "XPTUSD", "EURUSD", "GBPUSD", "AUDUSD", "USDJPY", "USDCAD", "USDCHF",
};

constexpr size_t kMaxKept = 12;

bool is_kept_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.';
}

}  // namespace canonical_ticker_detail

std::string canonical_ticker(std::string_view text) {
  using namespace canonical_ticker_detail;
  std::string_view t = trim_white_space(text);
  while (!t.empty() && (t.front() == '/' || t.front() == '$')) t.remove_prefix(1);
  while (t.ends_with(".X")) t.remove_suffix(2);

  // The aliases are matched on the kept characters, never on the raw text:
  // "SPXW*" and "SPXW" then meet under one key, and a key passed through
  // again stays the same.
  const std::string upper = ascii_upper_text(t);
  std::string key;
  key.reserve(kMaxKept);
  for (char c : upper) {
    if (!is_kept_char(c)) continue;
    key.push_back(c);
    if (key.size() == kMaxKept) break;
  }
  // A dropped character may have hidden the suffix ("SPX.X!"); a lower-case
  // ".x" typed as such, with nothing dropped, stays.
  if (key.size() != upper.size())
    while (key.ends_with(".X")) key.resize(key.size() - 2);
  if (key.empty()) return key;

  for (const auto& [from, to] : kRootAliases)
    if (key == from) return std::string(to);

  std::string_view name = key;
  if (name.ends_with(".CFD")) name.remove_suffix(4);
  for (const auto& [from, to] : kCfdAliases)
    if (name == from) {
      name = to;
      break;
    }
  for (std::string_view cfd : kCfdNames)
    if (name == cfd) return std::string(cfd) + ".CFD";
  // A ".CFD" suffix on a name that is not a CFD stays.
  return key;
}

}  // namespace kova
