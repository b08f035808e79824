#pragma once
// Guards for texts that come from outside: symbols put into read paths and
// texts an answer gives that a pane shows as they are. Pure; any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace kova {

// Whether a symbol may go into a read path unencoded: 1-24 characters, each
// an ASCII letter or digit or one of "$ . ^ / : _ -". Any other symbol gets
// no read carrying it.
bool read_path_symbol_ok(std::string_view symbol);

// The longest answer-given text a pane shows, in characters.
inline constexpr size_t outside_text_max_chars = 200;

// An answer's own text made fit to show: secret-looking words hidden
// (`redact_secrets`), control characters, direction marks, embeddings,
// overrides and isolates removed, bytes that are not UTF-8 dropped, and the
// rest cut to `outside_text_max_chars` characters (an ellipsis marks the cut).
std::string clean_outside_text(std::string_view text);

}  // namespace kova
