#pragma once
// Messages of tiles and stat items.

#include <string_view>

namespace kova::playground::tile_texts {

inline constexpr std::string_view kItems = "tiles needs 1 to 8 items";
inline constexpr std::string_view kItemsHint = "[{\"label\": \"Last\", \"value\": \"last(spx.close)\"}]";
inline constexpr std::string_view kValue = "a tile's value is a scalar expression";
inline constexpr std::string_view kValueHint = "\"last(spx.close)\"";

}  // namespace kova::playground::tile_texts
