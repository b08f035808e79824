#pragma once
// Messages of the top level of a tool spec document.

#include <string_view>

namespace kova::playground::document_texts {

inline constexpr std::size_t kMostBytes = 32768;
inline constexpr std::string_view kSize = "the spec is {} bytes; at most 32768";
inline constexpr std::string_view kSizeHint = "fewer components or shorter texts";
inline constexpr std::string_view kTopKeysHint =
    "allowed: v, title, icon, description, params, data, compute, components, layout";
inline constexpr std::string_view kVersion = "\"v\" must be 1";
inline constexpr std::string_view kVersionHint = "the schema version";
inline constexpr std::string_view kTitleNeeded = "\"title\" is needed";
inline constexpr std::string_view kTitleHint = "{\"en\": \"…\", \"ar\": \"…\"}";
inline constexpr std::string_view kIcon = "not an icon";
inline constexpr std::string_view kIconHint =
    "chart, table, gauge, flow, levels, bolt, eye, star, grid, clock";
inline constexpr std::string_view kNoComponents = "at least one component is needed";
inline constexpr std::string_view kNoComponentsHint =
    "e.g. [{\"id\": \"chart1\", \"type\": \"line\", \"table\": \"spx\", \"series\": [{\"y\": "
    "\"close\"}]}]";
inline constexpr std::string_view kTooManyComponents = "at most 16 components";
inline constexpr std::string_view kTooManyComponentsHint = "split it into two tools";
inline constexpr std::string_view kUsedTwice = "\"{}\" is used twice";
inline constexpr std::string_view kUsedTwiceHint = "every component id is different";

}  // namespace kova::playground::document_texts
