#pragma once
// Messages of the expression reference checks of a spec; {} places are
// filled in order (spec_text).

#include <string_view>

namespace kova::playground::expr_ref_texts {

inline constexpr std::string_view kOneNumberHint = "one number, e.g. last(t.close) or corr(j.a, j.b)";
inline constexpr std::string_view kOverRowsHint =
    "a column expression over the table's rows, e.g. sma(close, 20) or close > call_wall";
inline constexpr std::string_view kNotFinite = "numbers must be finite";
inline constexpr std::string_view kSayWhichTable = "\"{0}\": say which table, e.g. last(mytable.{0})";
inline constexpr std::string_view kOtherTable =
    "\"{0}.…\": a column of another table can only be used inside an aggregate such as last({0}.x) "
    "or mean({0}.x); to combine two tables row by row, add a join step";
inline constexpr std::string_view kUnknownFunction =
    "{}() is not a known function (playground_schema topic \"compute\" lists them)";
inline constexpr std::string_view kArity = "{}() takes {} argument(s): {}";
inline constexpr std::string_view kNestedAggregate = "{}() cannot be inside another aggregate";
inline constexpr std::string_view kOverRows =
    "{0}() works over rows: use it in a column step, or inside an aggregate, e.g. last({0}(t.x …))";
inline constexpr std::string_view kLengthWhole = "{}(): the length must be a whole number from 1 to {}";
inline constexpr std::string_view kLengthKind = "{}(): the length must be a number or a $parameter";
inline constexpr std::string_view kRoundDigits = "round(x, digits): digits is a number from 0 to 8";
inline constexpr std::string_view kAggregateColumns =
    "{0}(): say which table each column is from, e.g. {0}(mytable.close)";
inline constexpr std::string_view kNoTable = "no table \"{}\" before this point";
inline constexpr std::string_view kNotParam = "${} is not a parameter or a scalar step of this tool";
inline constexpr std::string_view kKnown = "known: {}";
inline constexpr std::string_view kKnownNone = "known: none";
inline constexpr std::string_view kTablesSoFar = "tables so far: {}";
inline constexpr std::string_view kTablesSoFarNone = "tables so far: none (add a data source)";
inline constexpr std::string_view kNeeded = "\"{}\" is needed";
inline constexpr std::string_view kMustBeText = "must be a text";

}  // namespace kova::playground::expr_ref_texts
