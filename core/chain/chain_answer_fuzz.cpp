// Feeds arbitrary texts to the chain answer reader, the chain-book row
// reader, the contract pieces and the stamp-time reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <boost/json/value.hpp>

#include "core/chain/chain_answer.h"
#include "core/chain/chain_store.h"
#include "core/greeks/contract_quotes.h"
#include "core/json/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)kova::timestamp_text_ms(text);
  if (kova::contract_pieces(text).size() > 64) __builtin_trap();
  const auto doc = kova::json::parse_strict(text);
  if (!doc) return 0;
  const auto answer = kova::parse_chain_answer(*doc);
  for (const auto& row : answer.rows) {
    if (!(row.strike > 0)) __builtin_trap();
  }
  (void)kova::parse_chain_quote_row(*doc);
  if (const auto* list = doc->if_array()) {
    for (const auto& item : *list) (void)kova::parse_chain_quote_row(item);
  }
  return 0;
}
