#pragma once
// The lab's failure value: a plain English sentence for the member or the
// agent, handed back unchanged by every caller.

#include <string>

#include <tl/expected.hpp>

namespace kova::lab {

template <class T>
using LabResult = tl::expected<T, std::string>;

inline tl::unexpected<std::string> lab_fail(std::string text) { return tl::unexpected<std::string>(std::move(text)); }

}  // namespace kova::lab
