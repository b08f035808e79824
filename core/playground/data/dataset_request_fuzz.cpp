// libFuzzer target: any bytes as the arguments of a history-bundle request.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/json/json.h"
#include "core/playground/data/dataset_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto doc = kova::json::parse_strict(text);
  if (!doc || !doc->is_object()) return 0;
  auto request = kova::playground::parse_dataset_request(doc->as_object());
  if (!request) return 0;
  // Only checked characters reach the query.
  const std::string_view prefix = "/api/backtest/data?";
  if (request->path.compare(0, prefix.size(), prefix) != 0) __builtin_trap();
  for (const char c : std::string_view(request->path).substr(prefix.size())) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                      c == '_' || c == '-' || c == ',' || c == '=' || c == '&';
    if (!safe) __builtin_trap();
  }
  return 0;
}
