#include "core/news/answer_text.h"

#include <boost/json/value.hpp>

#include "core/json/fields.h"
#include "core/text/symbol_text.h"
#include "core/text/white_space.h"

namespace kova::news {

namespace answer_text_detail {

bool hidden_control(char32_t cp) {
  if (cp < 0x20) return cp != U'\t' && cp != U'\n';
  if (cp >= 0x202A && cp <= 0x202E) return true;
  return cp >= 0x2066 && cp <= 0x2069;
}

}  // namespace answer_text_detail

std::string clean_answer_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const Utf8Char ch = utf8_char_at(text, i);
    // An invalid byte reads as U+FFFD and is kept as it is.
    if (!answer_text_detail::hidden_control(ch.cp)) out.append(text.substr(i, ch.len));
    i += ch.len;
  }
  return out;
}

std::string json_field_clean(const boost::json::value& value, std::string_view key) {
  return clean_answer_text(json_field_text(value, key));
}

std::string json_field_trimmed(const boost::json::value& value, std::string_view key) {
  return std::string(trim_white_space(json_field_clean(value, key)));
}

std::string lower_text(std::string_view text) { return to_lower_text(text); }

}  // namespace kova::news
