// Cleans arbitrary bytes as an answer's text and checks the result's bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/text/outside_text.h"
#include "core/text/setting_text.h"
#include "core/text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::string out = kova::clean_outside_text(in);
  if (kova::utf8_count(out) > kova::outside_text_max_chars + 1) std::abort();
  (void)kova::read_path_symbol_ok(in);
  (void)kova::setting_number(in, -1e9, 1e9, kova::LeadingPlus::Allowed);
  return 0;
}
