#pragma once
// Messages of the expression reference checks of a spec.

#include <string_view>

namespace kova::playground::expr_ref_texts {

inline constexpr std::string_view kOneNumberHint = "one number, e.g. last(t.close) or corr(j.a, j.b)";
inline constexpr std::string_view kOverRowsHint =
    "a column expression over the table's rows, e.g. sma(close, 20) or close > call_wall";
inline constexpr std::string_view kNotFinite = "numbers must be finite";
inline constexpr std::string_view kSayWhichTableMid = "\": say which table, e.g. last(mytable.";
inline constexpr std::string_view kOtherTableMid =
    ".…\": a column of another table can only be used inside an aggregate such as last(";
inline constexpr std::string_view kOtherTableMid2 = ".x) or mean(";
inline constexpr std::string_view kOtherTableEnd =
    ".x); to combine two tables row by row, add a join step";
inline constexpr std::string_view kUnknownFunction =
    "() is not a known function (playground_schema topic \"compute\" lists them)";
inline constexpr std::string_view kNestedAggregate = "() cannot be inside another aggregate";
inline constexpr std::string_view kOverRowsMid =
    "() works over rows: use it in a column step, or inside an aggregate, e.g. last(";
inline constexpr std::string_view kOverRowsEnd = "(t.x …))";
inline constexpr std::string_view kLengthWhole = "(): the length must be a whole number from 1 to ";
inline constexpr std::string_view kLengthKind = "(): the length must be a number or a $parameter";
inline constexpr std::string_view kRoundDigits = "round(x, digits): digits is a number from 0 to 8";
inline constexpr std::string_view kAggregateColumnsMid =
    "(): say which table each column is from, e.g. ";
inline constexpr std::string_view kAggregateColumnsEnd = "(mytable.close)";
inline constexpr std::string_view kNotParamSuffix = " is not a parameter or a scalar step of this tool";
inline constexpr std::string_view kKnownPrefix = "known: ";
inline constexpr std::string_view kKnownNone = "known: none";
inline constexpr std::string_view kTablesSoFar = "tables so far: ";
inline constexpr std::string_view kTablesSoFarNone = "tables so far: none (add a data source)";
inline constexpr std::string_view kMustBeText = "must be a text";

}  // namespace kova::playground::expr_ref_texts
