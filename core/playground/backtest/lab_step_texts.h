#pragma once
// Messages of the lab step of a spec.

#include <string_view>

namespace kova::playground::lab_step_texts {

inline constexpr std::string_view kCode = "code cannot be written into a spec";
inline constexpr std::string_view kCodeHint =
    "the Lab runs SAVED studies and scripts: name one with \"study\": \"study:<id>\" or "
    "\"script\": \"script:<id>\"";
inline constexpr std::string_view kAs =
    "a lab step needs as: 1-12 lower-case letters, digits or _ (its tables are <as>_<output>)";
inline constexpr std::string_view kAsHint = "\"as\": \"vol\"";
inline constexpr std::string_view kBoth = "a lab step names a study or a script, not both";
inline constexpr std::string_view kNeither =
    "a lab step names a saved study (\"study\": \"study:<id>\") or script (\"script\": "
    "\"script:<id>\")";
inline constexpr std::string_view kBadRef =
    "the id is \"study:<id>\" or \"script:<id>\" (letters, digits, _ or -, up to 64)";
inline constexpr std::string_view kBadRefHint = "\"study:vol_cone\"";
inline constexpr std::string_view kInputs = "inputs is {lab name: table}";
inline constexpr std::string_view kInputsHint = "{\"bars\": \"day\"}";
inline constexpr std::string_view kTooManyInputs = "at most 6 inputs";
inline constexpr std::string_view kInputNotText = "an input names a table of this spec";
inline constexpr std::string_view kInputName =
    "a lab input name is 1-48 letters, digits or _";
inline constexpr std::string_view kParam =
    "a lab parameter is a finite number, a short text, true / false or \"$param\"";
inline constexpr std::string_view kTableTaken = "the table \"{}\" is there already";
inline constexpr std::string_view kNoOutputs = "a lab step returns tables (outputs) and / or figures";
inline constexpr std::string_view kNoOutputsHint = "\"outputs\": [\"cone\"]";
inline constexpr std::string_view kTimeout = "timeout_ms is 100 to 5000";

}  // namespace kova::playground::lab_step_texts
