#pragma once
// The one encoder of query values put into read paths, and the one check of
// request paths that come from tools, agents or documents.

#include <string>
#include <string_view>

namespace kova {

// Keeps ASCII letters, digits, "-", ".", "_" and "~"; every other byte
// (each byte of a multi-byte character too) becomes "%XX" in upper-case hex.
// "SPX,QQQ" gives "SPX%2CQQQ".
std::string percent_encode_query(std::string_view value);

// Whether a request path may be sent as it is: after percent-decoding (done
// until nothing changes, so "%252e" counts as "."), it holds no "..", no
// "\\" and no control byte (below 0x20, or 0x7f), and it never encodes a
// "/" ("%2f" would hide a path step from a check on the plain text).
// On the text as sent, "//", "@", "#" and blanks are refused too, and so is
// any escape that decodes to ".", "/" or "\\".
bool request_path_safe(std::string_view path);

// A platform path the member's token may be sent with: it begins "/api/" and
// passes `request_path_safe`.
bool platform_path_safe(std::string_view path);

}  // namespace kova
