// Feeds arbitrary paths to the "core:" path parser and every argument reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/local/core_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  const auto r = kova::local::parse_core_path(path);
  for (const char* key : {"n", "since", "win", "min"}) (void)kova::local::int_arg_or(r.args, key, 0);
  (void)kova::local::float_arg_or_zero(r.args, "min");
  (void)kova::local::window_from_args(r.args);
  (void)kova::local::contract_key_from_args(r.args);
  (void)kova::local::metric_from_args(r.args);
  (void)kova::local::parse_contract_order(r.args.get("order"));
  (void)kova::local::prints_query_from_args(r.args, 1'000);
  if (r.kind.size() > size) __builtin_trap();
  return 0;
}
