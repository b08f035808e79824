#pragma once
// Unicode white space (the White_Space property) in UTF-8 texts.

#include <string_view>

#include "core/text/utf8.h"

namespace kova {

// True for the 25 White_Space code points (tab to carriage return, space,
// U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F,
// U+3000).
bool is_white_space(char32_t cp);

// The text without white space at either end. Bytes that are not valid UTF-8
// are never white space. No allocation.
std::string_view trim_white_space(std::string_view text);

}  // namespace kova
