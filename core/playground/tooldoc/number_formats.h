#pragma once
// Number format names of a spec ("0.00", "$compact", "0.0%" …).

#include <optional>
#include <string>
#include <string_view>

#include "core/playground/eval/number_format.h"
#include "core/playground/tooldoc/doc_errors.h"

namespace kova::playground {

// The format a text names (trimmed of Unicode white space; letter case counts),
// or nothing. Pure and silent: the text templates read their "|format" with it.
std::optional<NumberFormat> parse_number_format(std::string_view text);

// An optional format field: absent or not a text gives auto silently; a text
// that names no format gives "\"{text}\" is not a format" at `path` and auto.
NumberFormat read_format_field(SpecErrorList& errors, const JsonValue* value, std::string_view path);

// The shortest name that reads back as the format ("auto", "0.00", "0%",
// "compact", "$compact", "time" …).
std::string number_format_name(NumberFormat format);

}  // namespace kova::playground
