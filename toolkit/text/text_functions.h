#pragma once
// Small text functions every view uses: numbers kept readable inside
// right-to-left text and width-bound ellipsis. Pure; any thread.

#include <string>
#include <string_view>

namespace kova::ui {

// A code point in U+0590..U+08FF or U+FB50..U+FEFF (Hebrew, Arabic and their forms).
bool is_rtl_letter(uint32_t cp);
bool has_rtl_letter(std::string_view text);

// Wraps numeric runs (digits with # $ % + , - . : and U+2212, and letters
// directly after a digit as in 5m or 10K) in U+2066 ... U+2069; trailing + , - . :
// stay outside; text already inside a U+2066 isolate is left alone.
std::string isolate_ltr_runs(std::string_view text);
// U+200E in front when the text holds a right-to-left letter.
std::string lrm_prefix_arabic(std::string_view text);
// For a sentence that holds a right-to-left letter: every run of left-to-right
// words in it (with their inner blanks, signs and digits: "KOVA", "S&P 500",
// "Kova Terminal") wrapped in U+2068 ... U+2069, so the sentence reads right
// to left as a whole (its direction comes from its first Arabic letter) with
// each Latin run intact inside it, and a closing full stop at its end. Text
// inside an isolate or embedding it already holds is left alone; a text
// without right-to-left letters is returned unchanged.
std::string isolate_latin_runs(std::string_view text);
// U+2068 + text + U+2069 when the text holds a right-to-left letter.
std::string fsi_wrap_arabic(std::string_view text);
// Whether a cell reads as a figure (laid out left to right).
bool looks_numeric(std::string_view text);
// At most floor(width / (0.58 x font size)) characters, the last one an ellipsis when cut.
std::string ellipsize_to_width(std::string_view text, float width, float font_size);

}  // namespace kova::ui
