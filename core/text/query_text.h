#pragma once
// The one encoder of query values put into read paths.

#include <string>
#include <string_view>

namespace kova {

// Keeps ASCII letters, digits, "-", ".", "_" and "~"; every other byte
// (each byte of a multi-byte character too) becomes "%XX" in upper-case hex.
// "SPX,QQQ" gives "SPX%2CQQQ".
std::string percent_encode_query(std::string_view value);

}  // namespace kova
