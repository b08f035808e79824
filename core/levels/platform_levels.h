#pragma once
// Reader of the platform's levels document (the answer of an "/api/levels"
// read) into a LevelsAnswer. Tolerant: a key of the wrong type counts as
// missing, numbers may come as numeric texts, several level keys have a short
// and a long name, and the price context may sit at the top level or in a
// "basis" object.

#include <optional>

#include <boost/json/fwd.hpp>

#include "core/levels/levels_answer.h"

namespace kova {

// A JSON number, or a text in decimal floating-point syntax (sign, fraction,
// exponent, or inf/infinity/nan in any case; no surrounding blanks); counts
// only when finite. Anything else is none.
std::optional<double> read_level_number(const boost::json::value& value);

// A cursor over the elements of a "profile" array.
struct ProfileRowCursor {
  const boost::json::value* next = nullptr;
  const boost::json::value* end = nullptr;
};

ProfileRowCursor profile_row_cursor(const boost::json::array& rows);

// The next usable row (an object with a finite "strike" above 0), skipping
// the others; none when the array is exhausted.
std::optional<ProfileRow> next_profile_row(ProfileRowCursor& cursor);

// The answer, or one of two English texts: the platform's refusal ("ok"
// false, through `levels_error_text`) or "The platform has no levels for this
// source right now." when the answer has neither the client-path flag nor a
// price above 0 with a group. Under the "gamma" walls rule the groups get
// their secondary wall markers (the only shared state touched). Never fails
// on malformed content otherwise.
LevelsResult parse_platform_levels(const boost::json::value& document);

}  // namespace kova
