#pragma once
// Texts taken from news and market answers, made safe to draw: bidirectional
// embedding, override and isolate controls (U+202A-U+202E, U+2066-U+2069) and
// the C0 controls but tab and line feed are removed, so a headline cannot
// reorder the figures drawn beside it. Nothing else is cut or changed.

#include <string>
#include <string_view>

#include <boost/json/fwd.hpp>

namespace kova::news {

// `text` without the controls above. Bytes that are not UTF-8 stay.
std::string clean_answer_text(std::string_view text);

// `json_field_text` of the key, cleaned, trimmed of white space at both ends.
std::string json_field_trimmed(const boost::json::value& value, std::string_view key);

// `json_field_text` of the key, cleaned, not trimmed.
std::string json_field_clean(const boost::json::value& value, std::string_view key);

// The full Unicode lower-case of a text (root locale, never the process's).
std::string lower_text(std::string_view text);

}  // namespace kova::news
