#pragma once
// Symbols taken from outside texts. Pure; any thread.

#include <string>
#include <string_view>

namespace kova {

// The text with every byte other than ASCII letters, digits, "$", "-", "."
// and "^" removed; case kept, the result may be empty.
std::string clean_symbol_text(std::string_view text);

}  // namespace kova
