#pragma once
// Cleaning of symbols and free text typed by the member or named in answers.
// Pure; any thread.

#include <string>
#include <string_view>

namespace kova {

// The upper-case twin of an ASCII letter a-z; any other byte unchanged.
constexpr char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The lower-case twin of an ASCII letter A-Z; any other byte unchanged.
constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The text with only its ASCII letters upper-cased (lower-cased).
std::string ascii_upper_text(std::string_view text);
std::string ascii_lower_text(std::string_view text);

// The text in upper case by the Unicode rules (full mapping: "ß" gives "SS");
// ASCII-only texts take a fast path. Bytes that are not UTF-8 stay as they are.
std::string to_upper_text(std::string_view text);
// The same in lower case ("İ" gives "i̇").
std::string to_lower_text(std::string_view text);

// Trimmed, upper-cased, with every run of Unicode white space between words
// made one space: " spx   weekly " gives "SPX WEEKLY".
std::string collapse_whitespace_upper(std::string_view text);

// Only ASCII letters, digits, "-" and ".", at most the first 12 such, upper-cased.
std::string clean_symbol_token(std::string_view text);

// The weekly option root of an index: upper-cased; "SPX" gives "SPXW", "NDX"
// "NDXP", "RUT" "RUTW"; any other ticker is returned upper-cased.
std::string weekly_option_root(std::string_view ticker);

// The same after removing leading "$" characters and cutting the text at its
// first ".X" ("$SPX.X" gives "SPXW").
std::string weekly_root_after_x_strip(std::string_view ticker);

}  // namespace kova
