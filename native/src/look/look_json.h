#pragma once
// JSON form of one appearance record, for the files that embed it.

#include <boost/json/value.hpp>

#include "native/src/look/look.h"
#include "platform/error.h"

namespace kova {

// {"skin","accent","density","text","updown","flash"} in that order.
boost::json::object prefs_to_json(const Prefs& prefs);

// Reads one appearance: keys in any order, unknown keys skipped, each missing
// key takes its default. Errors (kind parse) name the key: "look: bad \"accent\"
// value \"gold\"". Repeated keys are refused by the strict reader before this.
Result<Prefs> prefs_from_json(const boost::json::value& value);

}  // namespace kova
