#pragma once
// Messages of the lab references and the look-ahead check of a spec.

#include <string_view>

namespace kova::playground::lab_ref_texts {

inline constexpr std::string_view kTooManyNames = "at most {} {}";
inline constexpr std::string_view kBadName = "\"{}\": names are 1-11 lower-case letters, digits or _";
// The hint names rolling_{f}, which exists for some aggregates only; kept as written.
inline constexpr std::string_view kWholeColumnFuture =
    "{0}() of a whole column looks into the future: a rule sees only the bars before its decision "
    "(use rolling_{0}, cummax / cummin or a feature)";
inline constexpr std::string_view kWholeColumnUse =
    "{}() uses the whole column (the future too): in a rule use a rolling form (zscore(x, n), "
    "percentile_rank(x, n))";

}  // namespace kova::playground::lab_ref_texts
