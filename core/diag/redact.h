#pragma once
// Hiding secret-looking words in texts bound for a log, a report or a box.

#include <string>
#include <string_view>

namespace kova {

// The fixed 9-character start of every agent access code. The code maker
// builds its codes from this constant so that redaction always matches them.
inline constexpr std::string_view agent_access_code_prefix = "kova_agt_";

// One chunk of `redact_secrets`: the chunk's core (the chunk less the
// separators at its end) is replaced by "[hidden]" when it looks like a
// secret; the trailing separators stay. Lengths count UTF-8 bytes. A core is a
// secret when it is
//   - at least 24 bytes, at least 80 % ASCII letters/digits, with an ASCII digit;
//   - holds exactly two '.' and is at least 31 bytes (a signed web token);
//   - begins with `agent_access_code_prefix`.
std::string redact_word(std::string_view chunk);

// A copy of `text` with every secret-looking word replaced by "[hidden]".
// The text is cut after every separator (Unicode white space, '"', '\'' and
// ','), each chunk goes through `redact_word`, and the chunks are joined again,
// so everything but the hidden words stays byte for byte. Never fails; bytes
// that are not valid UTF-8 are kept as they are.
std::string redact_secrets(std::string_view text);

}  // namespace kova
