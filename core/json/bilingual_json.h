#pragma once
// The reader of a text given in a JSON input: "words", or an object with "en"
// and "ar".

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <boost/json/value.hpp>

#include "core/text/bilingual.h"

namespace kova {

// What to do with a half the input left empty.
enum class MissingHalf {
  keep_empty,           // the pair is given as read
  english_from_arabic,  // an empty English text takes a copy of the Arabic one
};

// Reads a bilingual text:
//  - absent (nullptr), or a value of another kind (number, boolean, null,
//    array): none; the caller decides whether that is an error;
//  - a JSON text: en = the text, ar = "";
//  - an object: "en" and "ar" when they are texts, else ""; other keys are
//    ignored (callers that refuse them look for themselves).
// Each half is cut to `limit` characters (Unicode scalar values) when `limit`
// is not 0; texts are not trimmed. Either half, or both, may come back empty.
std::optional<Bilingual> json_bilingual_text(const boost::json::value* value, std::size_t limit = 0,
                                             MissingHalf missing = MissingHalf::keep_empty);

// The same for the member `key` of an object (none when `value` is no object
// or has no such member).
std::optional<Bilingual> json_bilingual_field(const boost::json::value& value, std::string_view key,
                                              std::size_t limit = 0,
                                              MissingHalf missing = MissingHalf::keep_empty);

// The first `limit` characters (Unicode scalar values) of UTF-8 text.
std::string_view cut_to_characters(std::string_view text, std::size_t limit);

}  // namespace kova
