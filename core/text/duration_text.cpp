#include "core/text/duration_text.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace kova {

std::string format_duration_short(int64_t ms) {
  double s = static_cast<double>(std::max<int64_t>(ms, 0)) / 1000.0;
  if (s < 10) return fmt::format("{:.1f} s", s);
  if (s < 120) return fmt::format("{} s", static_cast<int64_t>(s));
  if (s < 7200) return fmt::format("{} min", static_cast<int64_t>(s / 60));
  return fmt::format("{} h", static_cast<int64_t>(s / 3600));
}

std::string format_duration_short_lang(int64_t ms, Lang lang) {
  std::string s = format_duration_short(ms);
  if (!is_arabic(lang)) return s;
  // Each text carries exactly one unit, always at its end.
  for (auto [from, to] :
       {std::pair<std::string_view, std::string_view>{" min", " د"}, {" s", " ث"}, {" h", " س"}}) {
    size_t at = s.find(from);
    if (at != std::string::npos) return s.replace(at, from.size(), to);
  }
  return s;
}

std::string duration_text(int64_t ms, Lang lang) {
  bool ar = is_arabic(lang);
  if (ms < 1000) return ar ? "أقل من ثانية" : "under a second";
  int64_t s = ms / 1000 + (ms % 1000 != 0 ? 1 : 0);
  if (s < 120 || s % 60 != 0) return ar ? fmt::format("{} ث", s) : fmt::format("{} s", s);
  if (s >= 3600 && s % 3600 == 0)
    return ar ? fmt::format("{} س", s / 3600) : fmt::format("{} h", s / 3600);
  return ar ? fmt::format("{} د", s / 60) : fmt::format("{} min", s / 60);
}

}  // namespace kova
