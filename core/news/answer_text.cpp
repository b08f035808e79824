#include "core/news/answer_text.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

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

std::string lower_text(std::string_view text) {
  bool ascii = true;
  for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return ascii_lower_text(text);
  // Lower-case only the valid UTF-8 runs; other bytes are copied unchanged.
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    size_t run = i;
    while (run < text.size()) {
      const Utf8Char ch = utf8_char_at(text, run);
      if (ch.cp == 0xFFFD && !(ch.len == 3 && text.substr(run, 3) == "\xEF\xBF\xBD")) break;
      run += ch.len;
    }
    if (run > i) {
      icu::UnicodeString u = icu::UnicodeString::fromUTF8(
          icu::StringPiece(text.data() + i, static_cast<int32_t>(run - i)));
      u.toLower(icu::Locale::getRoot());
      u.toUTF8String(out);
      i = run;
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

}  // namespace kova::news
