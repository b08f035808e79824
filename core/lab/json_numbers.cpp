#include "core/lab/json_numbers.h"

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

namespace kova::lab {

std::vector<double> json_numbers_as_f64(std::span<const boost::json::value> values) {
  std::vector<double> out;
  out.reserve(values.size());
  for (const boost::json::value& v : values) {
    switch (v.kind()) {
      case boost::json::kind::int64: out.push_back(static_cast<double>(v.get_int64())); break;
      case boost::json::kind::uint64: out.push_back(static_cast<double>(v.get_uint64())); break;
      case boost::json::kind::double_: out.push_back(v.get_double()); break;
      default: break;
    }
  }
  return out;
}

std::vector<double> json_numbers_as_f64(const boost::json::array& values) {
  return json_numbers_as_f64(std::span<const boost::json::value>(values.data(), values.size()));
}

}  // namespace kova::lab
