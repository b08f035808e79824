#pragma once
// The fakes' reading of a request target's query: the raw value of `key`
// (not percent-decoded), empty when the key is absent.
#include <string>
#include <string_view>

namespace kova::testing {

inline std::string query_value(std::string_view target, std::string_view key) {
  const size_t q = target.find('?');
  std::string_view rest = q == std::string_view::npos ? std::string_view() : target.substr(q + 1);
  while (!rest.empty()) {
    const size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    if (pair.size() > key.size() && pair.substr(0, key.size()) == key && pair[key.size()] == '=')
      return std::string(pair.substr(key.size() + 1));
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return {};
}

}  // namespace kova::testing
