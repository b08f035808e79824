#pragma once
// Messages of the shared field readers of a spec.

#include <string_view>

namespace kova::playground::field_texts {

inline constexpr std::string_view kMustBeObject = "must be an object";
inline constexpr std::string_view kUnknownField = "\"{}\" is not a known field here";
inline constexpr std::string_view kAllowed = "allowed: {}";
inline constexpr std::string_view kTextForm = "a text is \"words\" or {\"en\": …, \"ar\": …}";
inline constexpr std::string_view kTextEmpty = "the text is empty";

}  // namespace kova::playground::field_texts
