#pragma once
// Private to the JSON reader and writer: the one-letter escapes of JSON
// strings. After a backslash, kEscapeLetters[i] stands for kEscapedChars[i].

#include <string_view>

namespace kova::json::escape_table_detail {

inline constexpr std::string_view kEscapeLetters = "\"\\/bfnrt";
inline constexpr std::string_view kEscapedChars = "\"\\/\b\f\n\r\t";

}  // namespace kova::json::escape_table_detail
