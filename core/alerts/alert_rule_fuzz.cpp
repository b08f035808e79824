// A rule text and a rules file from outside bytes: read, tidied, checked,
// and a rule that passes is written and read back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/alerts/rule.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kova::alerts;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto rule = add_rule_from_text(text)) {
    auto again = add_rule_from_text(rule_to_json(*rule));
    if (!again || !(*again == *rule)) std::abort();
  } else {
    (void)rule_problem_text(rule.error(), true);
  }
  if (auto rules = load_alert_rules(text)) (void)check_rule_list(*rules);
  return 0;
}
