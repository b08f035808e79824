#pragma once
// JSON form of a stored data link for brokers.json.

#include <boost/json/value.hpp>

#include "native/src/main/saved_link.h"

namespace kova {

// {"broker","feed","opts","sealed"}; opts in ascending key order.
boost::json::object saved_link_to_json(const SavedLink& link);

}  // namespace kova
