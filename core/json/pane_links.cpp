#include "core/json/pane_links.h"

#include "core/json/json.h"

namespace kova {

OpenPaneRequest contract_link_ref(std::string_view ticker, double strike, std::string_view expiry,
                                  std::string_view right) {
  std::string_view symbol = ticker;
  while (!symbol.empty() && symbol.front() == '$') symbol.remove_prefix(1);
  while (symbol.size() >= 2 && symbol.substr(symbol.size() - 2) == ".X") symbol.remove_suffix(2);
  OpenPaneRequest out;
  out.tool_id = "contract";
  out.symbol = std::string(symbol);
  out.params.emplace_back("strike", json::format_double_plain(strike));
  out.params.emplace_back("expiry", std::string(expiry));
  out.params.emplace_back("right", std::string(right));
  return out;
}

ScannerSortKey scanner_sort_key_of(std::string_view sort) {
  if (sort == "oi") return ScannerSortKey::open_interest;
  if (sort == "vol") return ScannerSortKey::volume;
  if (sort == "prem") return ScannerSortKey::premium;
  if (sort == "delta") return ScannerSortKey::delta;
  if (sort == "days") return ScannerSortKey::days;
  if (sort == "last") return ScannerSortKey::last;
  if (sort == "strike") return ScannerSortKey::strike;
  if (sort == "tolvane") return ScannerSortKey::tolvane;
  return ScannerSortKey::none;
}

}  // namespace kova
