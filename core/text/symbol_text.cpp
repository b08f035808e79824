#include "core/text/symbol_text.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "core/text/white_space.h"

namespace kova {

std::string ascii_upper_text(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

std::string ascii_lower_text(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

namespace symbol_text_detail {

// The text case-mapped by the Unicode rules of the root locale (never the
// process's); ASCII-only texts take a fast path.
std::string map_case(std::string_view text, bool upper) {
  bool ascii = true;
  for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return upper ? ascii_upper_text(text) : ascii_lower_text(text);
  // ICU would turn bytes that are not UTF-8 into U+FFFD; map only the valid
  // runs and copy the rest unchanged.
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    size_t run = i;
    while (run < text.size()) {
      Utf8Char ch = utf8_char_at(text, run);
      if (ch.cp == 0xFFFD && !(ch.len == 3 && text.substr(run, 3) == "\xEF\xBF\xBD")) break;
      run += ch.len;
    }
    if (run > i) {
      icu::UnicodeString u = icu::UnicodeString::fromUTF8(
          icu::StringPiece(text.data() + i, static_cast<int32_t>(run - i)));
      if (upper)
        u.toUpper(icu::Locale::getRoot());
      else
        u.toLower(icu::Locale::getRoot());
      u.toUTF8String(out);
      i = run;
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

}  // namespace symbol_text_detail

std::string to_upper_text(std::string_view text) { return symbol_text_detail::map_case(text, true); }

std::string to_lower_text(std::string_view text) { return symbol_text_detail::map_case(text, false); }

std::string collapse_whitespace_upper(std::string_view text) {
  std::string joined;
  joined.reserve(text.size());
  size_t i = 0;
  bool pending_space = false;
  while (i < text.size()) {
    Utf8Char ch = utf8_char_at(text, i);
    if (is_white_space(ch.cp)) {
      pending_space = !joined.empty();
    } else {
      if (pending_space) joined.push_back(' ');
      pending_space = false;
      joined.append(text.substr(i, ch.len));
    }
    i += ch.len;
  }
  return to_upper_text(joined);
}

std::string clean_symbol_token(std::string_view text) {
  std::string out;
  for (char c : text) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '.';
    if (!keep) continue;
    out.push_back(ascii_upper(c));
    if (out.size() == 12) break;
  }
  return out;
}

std::string weekly_option_root(std::string_view ticker) {
  std::string up = to_upper_text(ticker);
  if (up == "SPX") return "SPXW";
  if (up == "NDX") return "NDXP";
  if (up == "RUT") return "RUTW";
  return up;
}

std::string weekly_root_after_x_strip(std::string_view ticker) {
  while (!ticker.empty() && ticker.front() == '$') ticker.remove_prefix(1);
  size_t cut = ticker.find(".X");
  return weekly_option_root(ticker.substr(0, cut));
}

}  // namespace kova
