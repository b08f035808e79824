#include "toolkit/text/text_functions.h"

#include <cmath>
#include <vector>

#include <fmt/format.h>
#include <unicode/uchar.h>


namespace kova::ui {

namespace text_functions_detail {

// Decodes UTF-8 leniently: a bad byte becomes U+FFFD and counts as one.
std::vector<std::pair<uint32_t, std::string_view>> code_points(std::string_view s) {
  std::vector<std::pair<uint32_t, std::string_view>> out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (i + n > s.size()) n = 1;
    uint32_t cp = n == 1 ? (c < 0x80 ? c : 0xFFFD) : c & (0xFF >> (n + 1));
    bool ok = true;
    for (size_t k = 1; k < n; ++k) {
      const unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 2) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters either.
    static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && n > 1 && (cp < kSmallest[n] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF))
      ok = false;
    if (!ok) n = 1, cp = 0xFFFD;
    out.push_back({cp, s.substr(i, n)});
    i += n;
  }
  return out;
}

bool is_numeric_char(uint32_t cp) {
  return (cp >= '0' && cp <= '9') || cp == '#' || cp == '$' || cp == '%' || cp == '+' ||
         cp == ',' || cp == '-' || cp == '.' || cp == ':' || cp == 0x2212;
}
bool is_digit(uint32_t cp) { return cp >= '0' && cp <= '9'; }
bool is_ascii_letter(uint32_t cp) { return (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z'); }
bool is_trailing_cut(uint32_t cp) {
  return cp == '+' || cp == ',' || cp == '-' || cp == '.' || cp == ':';
}

}  // namespace text_functions_detail

bool is_rtl_letter(uint32_t cp) {
  return (cp >= 0x0590 && cp <= 0x08FF) || (cp >= 0xFB50 && cp <= 0xFEFF);
}

bool has_rtl_letter(std::string_view text) {
  for (auto& [cp, _] : text_functions_detail::code_points(text))
    if (is_rtl_letter(cp)) return true;
  return false;
}

std::string isolate_ltr_runs(std::string_view text) {
  using namespace text_functions_detail;  // NOLINT: local
  const auto cps = code_points(text);
  std::string out;
  out.reserve(text.size() + 16);
  int depth = 0;
  size_t i = 0;
  while (i < cps.size()) {
    const uint32_t cp = cps[i].first;
    if (cp == 0x2066) ++depth;
    if (cp == 0x2069) --depth;
    if (depth <= 0 && is_numeric_char(cp)) {
      size_t j = i;
      while (j < cps.size() && is_numeric_char(cps[j].first)) ++j;
      if (is_digit(cps[j - 1].first))
        while (j < cps.size() && is_ascii_letter(cps[j].first)) ++j;
      size_t run_end = j;
      while (run_end > i && is_trailing_cut(cps[run_end - 1].first)) --run_end;
      bool has_digit = false;
      for (size_t k = i; k < run_end; ++k) has_digit = has_digit || is_digit(cps[k].first);
      if (has_digit) out += "\u2066";
      for (size_t k = i; k < run_end; ++k) out += cps[k].second;
      if (has_digit) out += "\u2069";
      for (size_t k = run_end; k < j; ++k) out += cps[k].second;
      i = j;
      continue;
    }
    out += cps[i].second;
    ++i;
  }
  return out;
}

std::string lrm_prefix_arabic(std::string_view text) {
  return has_rtl_letter(text) ? "\u200E" + std::string(text) : std::string(text);
}

namespace text_functions_detail {

// Explicit direction controls: the isolates and embeddings a text may already
// hold, whose insides are left as they are.
bool opens_direction_scope(uint32_t cp) { return (cp >= 0x2066 && cp <= 0x2068) || (cp >= 0x202A && cp <= 0x202E); }
bool closes_direction_scope(uint32_t cp) { return cp == 0x2069 || cp == 0x202C; }

}  // namespace text_functions_detail

std::string isolate_latin_runs(std::string_view text) {
  using namespace text_functions_detail;  // NOLINT: local
  if (!has_rtl_letter(text)) return std::string(text);
  const auto cps = code_points(text);
  auto direction = [&](size_t k) { return u_charDirection(UChar32(cps[k].first)); };
  // A run starts at a left-to-right letter (the direction marks excepted) and
  // ends at its last such letter or digit before a right-to-left letter, a
  // direction control, a tab or a line end: inner blanks and signs ("S&P 500",
  // "Kova Terminal") stay inside, trailing ones (a full stop) outside.
  auto starts_run = [&](size_t k) { return direction(k) == U_LEFT_TO_RIGHT && cps[k].first != 0x200E; };
  auto stops_run = [&](size_t k) {
    const UCharDirection d = direction(k);
    return d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC || d == U_BLOCK_SEPARATOR ||
           d == U_SEGMENT_SEPARATOR || opens_direction_scope(cps[k].first) || closes_direction_scope(cps[k].first);
  };
  std::string out;
  out.reserve(text.size() + 16);
  int depth = 0;
  size_t i = 0;
  while (i < cps.size()) {
    const uint32_t cp = cps[i].first;
    if (opens_direction_scope(cp)) ++depth;
    if (closes_direction_scope(cp) && depth > 0) --depth;
    if (depth > 0 || !starts_run(i)) {
      out += cps[i].second;
      ++i;
      continue;
    }
    size_t last = i;
    size_t j = i + 1;
    for (; j < cps.size() && !stops_run(j); ++j)
      if (direction(j) == U_LEFT_TO_RIGHT || direction(j) == U_EUROPEAN_NUMBER) last = j;
    out += "\u2068";
    for (size_t k = i; k <= last; ++k) out += cps[k].second;
    out += "\u2069";
    i = last + 1;
  }
  return out;
}

std::string fsi_wrap_arabic(std::string_view text) {
  return has_rtl_letter(text) ? "\u2068" + std::string(text) + "\u2069" : std::string(text);
}

bool looks_numeric(std::string_view text) {
  const auto cps = text_functions_detail::code_points(text);
  size_t i = 0;
  while (i < cps.size()) {
    const uint32_t c = cps[i].first;
    if (c == ' ' || c == '$' || c == '+' || c == '-' || c == '~' || c == 0x2212 || c == 0x2264 ||
        c == 0x2265)
      ++i;
    else
      break;
  }
  if (i == cps.size() || !text_functions_detail::is_digit(cps[i].first)) return false;
  for (auto& [cp, _] : cps)
    if (is_rtl_letter(cp)) return false;
  return true;
}

std::string ellipsize_to_width(std::string_view text, float width, float font_size) {
  const double budget = std::floor(double(width) / (0.58 * double(font_size)));
  const size_t n =
      budget > 0 && std::isfinite(budget) ? size_t(budget) : (budget > 0 ? SIZE_MAX : 0);
  const auto cps = text_functions_detail::code_points(text);
  if (cps.size() <= n) return std::string(text);
  if (n <= 1) return "\u2026";
  std::string out;
  for (size_t k = 0; k + 1 < n; ++k) out += cps[k].second;
  out += "\u2026";
  if (has_rtl_letter(out)) out += "\u200F";
  return out;
}

}  // namespace kova::ui
