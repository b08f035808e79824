#include "toolkit/text/segments.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

namespace kova::ui {

namespace segments_detail {
std::vector<uint32_t> segment(UBreakIteratorType type, std::string_view text) {
  std::vector<uint32_t> out;
  UErrorCode err = U_ZERO_ERROR;
  UText* ut = utext_openUTF8(nullptr, text.data(), int64_t(text.size()), &err);
  UBreakIterator* bi = ubrk_open(type, "", nullptr, 0, &err);
  if (U_SUCCESS(err)) {
    ubrk_setUText(bi, ut, &err);
    for (int32_t p = ubrk_first(bi); p != UBRK_DONE; p = ubrk_next(bi)) out.push_back(uint32_t(p));
  }
  if (bi) ubrk_close(bi);
  utext_close(ut);
  if (out.empty()) out.push_back(0);
  if (out.back() != text.size()) out.push_back(uint32_t(text.size()));
  return out;
}
}  // namespace segments_detail

std::vector<uint32_t> grapheme_boundaries(std::string_view text) {
  return segments_detail::segment(UBRK_CHARACTER, text);
}
std::vector<uint32_t> word_boundaries(std::string_view text) {
  return segments_detail::segment(UBRK_WORD, text);
}
std::vector<uint32_t> line_break_opportunities(std::string_view text) {
  return segments_detail::segment(UBRK_LINE, text);
}

bool is_alphabetic(uint32_t cp) { return u_hasBinaryProperty(UChar32(cp), UCHAR_ALPHABETIC); }
bool is_white_space(uint32_t cp) { return u_hasBinaryProperty(UChar32(cp), UCHAR_WHITE_SPACE); }

}  // namespace kova::ui
