#pragma once
// Readers of loosely shaped JSON answers: numbers that may come as text, flags
// as booleans, 0/1 or "true"/"false", arrays that may be missing. None of them
// fails: a missing field, a field of another kind or a value that is not an
// object gives the stated empty result. Keys match exactly (case-sensitive).

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/value.hpp>

namespace kova {

// A field as text: a string itself, a boolean "true"/"false", a number in its
// JSON text form (integers as digits, other numbers as json::format_double:
// 2.0, 1e16); null, an array, an object or a missing field: "".
std::string json_field_text(const boost::json::value& value, std::string_view key);

// True when the field is a JSON number, or a string that as a whole reads as
// a finite number (parse_float_text).
bool json_field_is_number(const boost::json::value& value, std::string_view key);

// The items of an array field without copying; empty when the field is
// missing or not an array. Valid while `value` is alive and unchanged.
std::span<const boost::json::value> json_field_array(const boost::json::value& value,
                                                     std::string_view key);

// Copies of the string items of an array field, in order; other items skipped.
std::vector<std::string> json_field_string_list(const boost::json::value& value,
                                                std::string_view key);

// One entry per item of an array field: a JSON number as a double, anything
// else (numeric text included) as none.
std::vector<std::optional<double>> json_field_number_list(const boost::json::value& value,
                                                          std::string_view key);

enum class JsonFlag { yes, no, unknown };

// A flag from a value that may be absent (nullptr): booleans as they are;
// numbers equal to 1 or 0 (1.0 too) yes or no; the texts "1"/"true" yes and
// "0"/"false" no (exactly); everything else unknown.
JsonFlag json_flag_value(const boost::json::value* value);

// The first of `keys` that gives a usable number: a JSON number field gives
// its value; a text field has every "," removed, then white space trimmed at
// both ends, and is read with parse_float_text (non-finite results refused);
// other kinds are skipped. 0 when no key gives one or `value` is no object.
double json_first_number(const boost::json::value& value,
                         std::initializer_list<std::string_view> keys);

// Reads a whole text as a number: an optional sign, digits with an optional
// decimal point (at least one digit; the point may come first or last), an
// optional exponent ("e" or "E", optional sign, digits). No white space,
// separators or hexadecimal. "inf", "infinity" and "nan" in any letter case,
// with an optional sign, read as non-finite values. Values beyond the double
// range read as infinity, values too small as zero.
std::optional<double> parse_float_text(std::string_view text);

}  // namespace kova
