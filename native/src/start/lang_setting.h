#pragma once
// The member's language before the application state exists, for the message
// boxes of the start-up and the crash report.

#include <string_view>

namespace kova {

// True (Arabic) when `layout_json` is a JSON object whose key "lang" holds
// exactly the text "ar"; false for anything else, invalid JSON included.
bool lang_setting_from_layout(std::string_view layout_json);

// `lang_setting_from_layout` of layout.json in the settings folder; false
// (English) when the folder or the file cannot be read.
bool read_lang_setting();

}  // namespace kova
