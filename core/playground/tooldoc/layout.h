#pragma once
// The layout tree of a spec: where its components sit in the tool's tab.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/playground/tooldoc/doc_errors.h"

namespace kova::playground {

// A leaf names a component; a row draws its children side by side, a column
// stacks them. Every node carries its weight: its share of the parent's width
// or height relative to its siblings (1-12 when read from a spec; the root and
// repaired trees may carry larger weights).
struct LayoutNode {
  enum class Kind : std::uint8_t { leaf, row, col };
  Kind kind = Kind::leaf;
  std::uint16_t weight = 1;
  std::string id;                   // leaf
  std::vector<LayoutNode> children;  // row, col

  bool operator==(const LayoutNode&) const = default;
};

inline constexpr int kLayoutMostDepth = 4;

// Reads one part of "layout" at `path` and `depth` (0 for the member itself),
// recording the ids it places in `placed` (never twice). Nothing when the part
// could not be read; an empty row or column gives nothing without an error.
std::optional<LayoutNode> parse_layout(SpecErrorList& errors, const JsonValue& value,
                                       std::string_view path,
                                       const std::vector<std::string>& component_ids,
                                       std::vector<std::string>& placed, int depth);

// One weight per element: a whole number clamped into 1-12, anything else 1.
std::vector<std::uint16_t> layout_weights(const boost::json::array& items);

}  // namespace kova::playground
