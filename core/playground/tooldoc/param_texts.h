#pragma once
// Messages of the parameter section of a spec.

#include <string_view>

namespace kova::playground::param_texts {

inline constexpr std::string_view kNotObject = "must be an object of parameters by id";
inline constexpr std::string_view kNotObjectHint = "{\"sym\": {\"type\": \"symbol\", \"default\": \"SPX\"}}";
inline constexpr std::string_view kTooMany = "at most 8 parameters";
inline constexpr std::string_view kBadId =
    "a parameter id is 1-24 lower-case letters, digits or _, starting with a letter";
inline constexpr std::string_view kType = "the parameter type";
inline constexpr std::string_view kTypeHint =
    "symbol, date_range, dropdown, slider, toggle, range or time_range";
inline constexpr std::string_view kSymbolDefault = "a symbol parameter needs a default symbol";
inline constexpr std::string_view kSymbolDefaultHint = "e.g. \"SPX\"";
inline constexpr std::string_view kDays = "days is 1 to 366";
inline constexpr std::string_view kNoOptions = "a dropdown needs options";
inline constexpr std::string_view kNoOptionsHint = "[\"a\", \"b\"]";
inline constexpr std::string_view kDefaultNotOption = "the default must be one of the options";
inline constexpr std::string_view kSlider =
    "a slider needs min < max, a step > 0 (at most 10,000 steps) and a default between them";
inline constexpr std::string_view kRange =
    "a range needs min < max, a step > 0 (at most 10,000 steps) and a default [low, high] "
    "between them";
inline constexpr std::string_view kRangeHint =
    "{\"type\": \"range\", \"min\": 0, \"max\": 100, \"step\": 5, \"default\": [20, 80]}";
inline constexpr std::string_view kTimeRange =
    "a time_range is \"HH:MM\" New York: min < max (04:00 and 20:00 when absent), a step of 1 to "
    "60 minutes, a default [from, to] between them";
inline constexpr std::string_view kTimeRangeHint =
    "{\"type\": \"time_range\", \"default\": [\"10:00\", \"15:30\"]}";

}  // namespace kova::playground::param_texts
