#pragma once
// Messages of the refusal of outside references in a spec's texts.

#include <string_view>

namespace kova::playground::outside_refs_texts {

inline constexpr std::string_view kWebOrFile =
    "a spec cannot name a web address or a file: tools show the terminal's own data only";
inline constexpr std::string_view kFileOrProgram = "a spec cannot name files or programs";
inline constexpr std::string_view kPath = "a spec cannot name paths";
inline constexpr std::string_view kEmail = "a spec cannot name a person or an e-mail address";
inline constexpr std::string_view kHint =
    "remove it; the playground draws the terminal's own data and nothing leaves the terminal";

}  // namespace kova::playground::outside_refs_texts
