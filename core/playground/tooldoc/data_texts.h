#pragma once
// Messages of the data section of a spec.

#include <string_view>

namespace kova::playground::data_texts {

inline constexpr std::string_view kNotObject = "must be an object of sources by name";
inline constexpr std::string_view kNotObjectHint =
    "{\"spx\": {\"source\": \"quote\", \"symbol\": \"SPX\"}}";
inline constexpr std::string_view kTooMany = "at most 8 data sources";
inline constexpr std::string_view kBadName =
    "a data name is 1-24 lower-case letters, digits or _, starting with a letter";
inline constexpr std::string_view kNotSource = "\"{}\" is not a data source";
inline constexpr std::string_view kNotSourceHint =
    "quote, bars, levels, flow, strikes, greeks, iv, pace, flow_summary, calendar or backtest";
inline constexpr std::string_view kNoData = "a spec cannot carry data";
inline constexpr std::string_view kNoDataHint =
    "bind to a source the terminal has: quote, bars, levels, flow, strikes, greeks, iv, pace, "
    "flow_summary, calendar, backtest";
inline constexpr std::string_view kTooManySymbols = "at most 12 symbols";
inline constexpr std::string_view kNotArgValue = "not a value this argument takes";
inline constexpr std::string_view kNotParam = "${} is not a parameter of this tool";
inline constexpr std::string_view kParams = "parameters: {}";
inline constexpr std::string_view kNotAllowed = "\"{}\" is not allowed here";
inline constexpr std::string_view kNeededFor = "\"{}\" is needed for {}";
inline constexpr std::string_view kWholeNumberHint = "a whole number from {} to {}";
inline constexpr std::string_view kSymbolHint = "a symbol such as SPX";
inline constexpr std::string_view kDateHint = "YYYY-MM-DD, or a date_range parameter: \"$range.from\"";
inline constexpr std::string_view kRefresh =
    "refresh is \"live\" (every 2 s), \"once\", or seconds from 2 to 3600";

}  // namespace kova::playground::data_texts
