// Feeds arbitrary answers to the agents' reduction and key scrubber: the
// reduced copy never holds a list longer than 61 items, an object wider
// than 60 members or a scrubbed key.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <boost/json.hpp>

#include "core/agentread/reduce.h"
#include "core/json/json.h"

namespace {
void agent_reduce_check(const boost::json::value& v, bool news) {
  if (const auto* a = v.if_array()) {
    if (a->size() > 61) __builtin_trap();
    for (const auto& item : *a) agent_reduce_check(item, news);
  } else if (const auto* o = v.if_object()) {
    if (o->size() > 60) __builtin_trap();
    for (const auto& kv : *o) {
      if (kova::agentread::agent_key_scrubbed(kv.key(), news)) __builtin_trap();
      agent_reduce_check(kv.value(), news);
    }
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)kova::agentread::is_prints_path(text);
  const auto doc = kova::json::parse_strict(text);
  if (!doc) return 0;
  for (bool news : {false, true}) agent_reduce_check(kova::agentread::reduce_json_for_agent(*doc, news), news);
  return 0;
}
