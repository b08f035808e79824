#include "core/playground/tooldoc/layout.h"
#include "core/playground/table/tool_table.h"

#include <algorithm>

#include "core/playground/tooldoc/layout_texts.h"

namespace kova::playground {

namespace {

const std::vector<std::string_view> kLayoutKeys = {"row", "col", "weights"};

std::optional<LayoutNode> parse_layout_list(SpecErrorList& errors, const boost::json::array& items,
                                            const JsonValue* weights_value, LayoutNode::Kind kind,
                                            std::string_view path,
                                            const std::vector<std::string>& component_ids,
                                            std::vector<std::string>& placed, int depth) {
  std::vector<std::uint16_t> weights;
  if (weights_value != nullptr && weights_value->is_array()) {
    weights = layout_weights(weights_value->get_array());
    if (!weights.empty() && weights.size() != items.size())
      add_spec_error(errors, child_path(path, "weights"), layout_texts::kWeights);
  }
  const std::string list_path = child_path(path, kind == LayoutNode::Kind::row ? "row" : "col");
  LayoutNode node;
  node.kind = kind;
  for (std::size_t i = 0; i < items.size() && i < 8; ++i) {
    auto child = parse_layout(errors, items[i], child_path(list_path, i), component_ids, placed,
                              depth + 1);
    if (!child) continue;
    child->weight = i < weights.size() ? weights[i] : 1;
    node.children.push_back(std::move(*child));
  }
  if (node.children.empty()) return std::nullopt;
  return node;
}

}  // namespace

std::vector<std::uint16_t> layout_weights(const boost::json::array& items) {
  std::vector<std::uint16_t> out;
  out.reserve(items.size());
  for (const JsonValue& v : items) {
    const auto n = unsigned_whole(&v);
    out.push_back(!n ? 1 : static_cast<std::uint16_t>(std::clamp<std::uint64_t>(*n, 1, 12)));
  }
  return out;
}

std::optional<LayoutNode> parse_layout(SpecErrorList& errors, const JsonValue& value,
                                       std::string_view path,
                                       const std::vector<std::string>& component_ids,
                                       std::vector<std::string>& placed, int depth) {
  if (depth > kLayoutMostDepth) {
    add_spec_error(errors, path, layout_texts::kTooDeep);
    return std::nullopt;
  }
  if (value.is_string()) {
    const std::string id(json_text(value));
    if (std::find(component_ids.begin(), component_ids.end(), id) == component_ids.end()) {
      add_spec_error_texts(errors, path, spec_text(layout_texts::kNoComponent, id),
                           spec_text(layout_texts::kComponents, join_names(component_ids)));
      return std::nullopt;
    }
    if (std::find(placed.begin(), placed.end(), id) != placed.end()) {
      add_spec_error_text(errors, path, spec_text(layout_texts::kPlacedTwice, id));
      return std::nullopt;
    }
    placed.push_back(id);
    LayoutNode leaf;
    leaf.id = id;
    return leaf;
  }
  if (value.is_array())
    return parse_layout_list(errors, value.get_array(), nullptr, LayoutNode::Kind::col, path,
                             component_ids, placed, depth);
  if (value.is_object()) {
    auto f = check_object_fields(errors, value, path, kLayoutKeys);
    const JsonValue* row = f->find("row");
    const JsonValue* col = f->find("col");
    const JsonValue* list = row != nullptr ? row : col;
    if ((row == nullptr) == (col == nullptr) || !list->is_array()) {
      add_spec_error(errors, path, layout_texts::kObjectForm, layout_texts::kObjectFormHint);
      return std::nullopt;
    }
    return parse_layout_list(errors, list->get_array(), f->find("weights"),
                             row != nullptr ? LayoutNode::Kind::row : LayoutNode::Kind::col, path,
                             component_ids, placed, depth);
  }
  add_spec_error(errors, path, layout_texts::kOtherForm);
  return std::nullopt;
}

}  // namespace kova::playground
