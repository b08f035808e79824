#pragma once
// English/Arabic texts. Every user-facing text exists in both languages and is
// chosen by the member's language setting: Arabic exactly when the setting is
// "ar", English for anything else. Records carry `_en`/`_ar` twins or a
// `Bilingual` pair; `pick` chooses between them. (Reading a JSON text that is
// "words" or {"en", "ar"} belongs to the JSON helpers.)

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace kova {

enum class Lang : uint8_t { en, ar };

// The language of a setting text: "ar" (exactly) is Arabic, anything else English.
constexpr Lang lang_from_setting(std::string_view setting) {
  return setting == "ar" ? Lang::ar : Lang::en;
}
constexpr Lang lang_from_arabic(bool arabic) { return arabic ? Lang::ar : Lang::en; }
constexpr bool is_arabic(Lang lang) { return lang == Lang::ar; }
// The setting text of a language: "en" or "ar".
constexpr std::string_view lang_setting_text(Lang lang) { return is_arabic(lang) ? "ar" : "en"; }

// An owned English/Arabic pair. Either text may be empty.
struct Bilingual {
  std::string en;
  std::string ar;

  const std::string& in(Lang lang) const { return is_arabic(lang) ? ar : en; }
  friend bool operator==(const Bilingual&, const Bilingual&) = default;
};

// A pair of static texts, for tables of fixed wording.
struct BilingualView {
  std::string_view en;
  std::string_view ar;

  constexpr std::string_view in(Lang lang) const { return is_arabic(lang) ? ar : en; }
  Bilingual owned() const { return {std::string(en), std::string(ar)}; }
  friend constexpr bool operator==(const BilingualView&, const BilingualView&) = default;
};

// Chooses between a record's `_en` and `_ar` twins: pick(lang, r.label_en, r.label_ar).
template <class T>
constexpr const T& pick(Lang lang, const T& en, const T& ar) {
  return is_arabic(lang) ? ar : en;
}

// The same, falling back to the English twin when the Arabic one is empty.
inline std::string_view pick_or_en(Lang lang, std::string_view en, std::string_view ar) {
  return is_arabic(lang) && !ar.empty() ? ar : en;
}

// The member-facing text of an error in a language (English when it has no
// Arabic twin).
inline const std::string& error_text(const Error& e, Lang lang) { return e.in(is_arabic(lang)); }

}  // namespace kova
