#pragma once
// Base64 (RFC 4648) in the standard and the URL-safe alphabet.

#include <string>
#include <string_view>

#include "platform/error.h"

namespace kova {

enum class Base64Alphabet {
  standard,  // A-Z a-z 0-9 + /
  url,       // A-Z a-z 0-9 - _
};

enum class Base64Padding {
  with,  // "=" up to a multiple of four characters
  without,
};

// Encodes bytes. The default is the standard alphabet with padding.
std::string base64_encode(std::string_view bytes,
                          Base64Alphabet alphabet = Base64Alphabet::standard,
                          Base64Padding padding = Base64Padding::with);

enum class Base64Strictness {
  strict,
  // Every trailing "=" is dropped, the padding need not complete the last
  // group and the unused low bits of the last character may hold anything
  // (pushed column documents are written this way). Characters outside the
  // alphabet, white space included, still fail.
  loose_end,
};

// Decodes strictly: every character must belong to the alphabet (no white
// space, no characters of the other alphabet); padding is required for the
// standard alphabet and optional for the URL-safe one, but when present it
// must be complete; the unused low bits of the last character must be zero.
// Errors (ErrorKind::parse): "bad base64 character at 5", "bad base64 length",
// "bad base64 padding", "bad base64 end bits".
Result<std::string> base64_decode(std::string_view text,
                                  Base64Alphabet alphabet = Base64Alphabet::standard,
                                  Base64Strictness strictness = Base64Strictness::strict);

}  // namespace kova
