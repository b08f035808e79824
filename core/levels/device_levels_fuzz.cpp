// Feeds arbitrary texts to the readers of pushed level inputs: family books,
// futures chain documents, chain snapshot rows and the device-levels paths.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include <boost/json/value.hpp>

#include "core/chain/chain_snapshot_row.h"
#include "core/json/json.h"
#include "core/levels/device_levels.h"
#include "core/levels/family_book.h"
#include "core/levels/futures_chain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto r = kova::parse_local_levels_path(text); r && r->symbol.size() > 12) __builtin_trap();
  const auto doc = kova::json::parse_strict(text);
  if (!doc) return 0;
  if (auto book = kova::parse_family_book(*doc); book && book->contracts.size() > kova::kFamilyBookMaxContracts)
    __builtin_trap();
  if (auto chain = kova::parse_futures_chain_doc(*doc, 20'000)) {
    const kova::FuturesChainDoc* one = &*chain;
    (void)kova::merge_futures_chain("ES", std::span(&one, 1), 20'000);
  }
  if (const auto* list = doc->if_array())
    for (const auto& item : *list) (void)kova::parse_chain_snapshot_row(item);
  return 0;
}
