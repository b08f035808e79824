#pragma once
// Numbers out of a JSON list, as the lab and the playground read them.

#include <span>
#include <vector>

#include <boost/json/fwd.hpp>

namespace kova::lab {

// Each element of `values` that is a JSON number, in order, as a double
// (signed and unsigned whole numbers converted); every other element is
// skipped. Empty when there is no number. Never fails; linear in the length.
std::vector<double> json_numbers_as_f64(std::span<const boost::json::value> values);
std::vector<double> json_numbers_as_f64(const boost::json::array& values);

}  // namespace kova::lab
