#pragma once
// The guard that keeps a spec to the terminal's own data: no text of a spec may
// name a web address, a file, a program, a path or an e-mail address.
//
// A policy filter on plain substrings, not a sandbox: it refuses some harmless
// texts ("Market data: live") by design. Pure; any thread.

#include <optional>
#include <string_view>

#include "core/playground/tooldoc/doc_errors.h"

namespace kova::playground {

// Walks the whole value (list elements in order, object members in key byte
// order; keys are not tested) and adds one error for every offending text, at
// its path. Iterative: any nesting depth is safe.
void refuse_outside_references(const JsonValue& value, std::string_view path,
                               SpecErrorList& errors);

// One of the four refusal messages, or nothing when the text is clean.
std::optional<std::string_view> outside_reference_in_text(std::string_view text);

// The byte position of the first "@".
std::optional<std::size_t> find_at_sign(std::string_view text);

// The "@" at `at` is not first, follows no space, and a "." comes after it.
bool looks_like_email(std::string_view text, std::size_t at);

}  // namespace kova::playground
