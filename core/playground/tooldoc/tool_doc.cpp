#include "core/playground/tooldoc/tool_doc.h"

#include <algorithm>
#include <array>

#include "core/json/json.h"
#include "core/playground/tooldoc/document_texts.h"
#include "core/playground/tooldoc/outside_refs.h"

namespace kova::playground {

namespace {

const std::vector<std::string_view> kTopKeys = {"v",    "title",   "icon",       "description", "params",
                                                "data", "compute", "components", "layout"};
constexpr std::array<std::string_view, 10> kIcons = {"chart", "table", "gauge", "flow", "levels",
                                                     "bolt",  "eye",   "star",  "grid", "clock"};

LayoutNode leaf_node(const std::string& id, std::uint16_t weight) {
  LayoutNode leaf;
  leaf.id = id;
  leaf.weight = weight;
  return leaf;
}

LayoutNode default_layout(const std::vector<ComponentSpec>& components) {
  LayoutNode root;
  root.kind = LayoutNode::Kind::col;
  LayoutNode controls;
  controls.kind = LayoutNode::Kind::row;
  for (const ComponentSpec& c : components)
    if (std::holds_alternative<ControlSpec>(c.body)) controls.children.push_back(leaf_node(c.id, 1));
  if (!controls.children.empty()) root.children.push_back(std::move(controls));
  for (const ComponentSpec& c : components)
    if (!std::holds_alternative<ControlSpec>(c.body))
      root.children.push_back(leaf_node(c.id, default_layout_weight(c.body)));
  return root;
}

LayoutNode read_layout(SpecErrorList& errors, const JsonValue* layout,
                       const std::vector<ComponentSpec>& components) {
  if (layout == nullptr) return default_layout(components);
  std::vector<std::string> ids;
  for (const ComponentSpec& c : components) ids.push_back(c.id);
  std::vector<std::string> placed;
  auto node = parse_layout(errors, *layout, "/layout", ids, placed, 0);
  LayoutNode root;
  root.kind = LayoutNode::Kind::col;
  std::vector<std::string> unplaced;
  for (const std::string& id : ids)
    if (std::find(placed.begin(), placed.end(), id) == placed.end()) unplaced.push_back(id);
  if (node && unplaced.empty()) return std::move(*node);
  if (node) {
    // The unplaced components go below the tree, which weighs twice their
    // count (not clamped: a repaired tree may outweigh the 1-12 of a spec).
    node->weight = static_cast<std::uint16_t>(std::min<std::size_t>(2 * unplaced.size(), UINT16_MAX));
    root.children.push_back(std::move(*node));
  }
  for (const std::string& id : unplaced) root.children.push_back(leaf_node(id, 1));
  return root;
}

}  // namespace

tl::expected<ToolSpec, std::vector<SpecError>> parse_tool_spec(const JsonValue& doc, SpecOrigin origin) {
  SpecErrorList errors;
  const bool from_chart = origin == SpecOrigin::chart_description;
  if (!from_chart) {
    const std::size_t size = json::compact_size(doc, document_texts::kMostBytes);
    if (size > document_texts::kMostBytes) {
      // The count stopped early: measure the whole document for the message.
      const std::size_t whole = json::compact_size(doc);
      add_spec_error_text(errors, "/", spec_text(document_texts::kSize, whole), document_texts::kSizeHint);
      return tl::unexpected(std::move(errors).take());
    }
    refuse_outside_references(doc, "", errors);
  }
  auto top = check_object_fields(errors, doc, "", kTopKeys);
  if (!top) return tl::unexpected(std::move(errors).take());

  ToolSpec spec;
  const JsonValue* v = top->find("v");
  if (v == nullptr || unsigned_whole(v) != 1u)
    add_spec_error(errors, "/v", document_texts::kVersion, document_texts::kVersionHint);

  const JsonValue* title = top->find("title");
  if (auto text = read_bilingual_text(errors, title, "/title", 60)) {
    spec.title_en = std::move(text->en);
    spec.title_ar = std::move(text->ar);
  } else if (title == nullptr) {
    add_spec_error(errors, "/title", document_texts::kTitleNeeded, document_texts::kTitleHint);
  }

  if (auto icon = text_member(*top->object, "icon")) {
    spec.icon = *icon;
    if (std::find(kIcons.begin(), kIcons.end(), *icon) == kIcons.end())
      add_spec_error(errors, "/icon", document_texts::kIcon, document_texts::kIconHint);
  }

  read_spec_params(errors, top->find("params"), spec.params);
  std::vector<std::string> defined_names = {"market_state", "market_open", "market_words"};
  for (const SpecParam& p : spec.params)
    for (std::string& name : param_names(p)) defined_names.push_back(std::move(name));

  std::vector<std::string> table_names;
  read_spec_data(errors, top->find("data"), defined_names, from_chart, spec.data, table_names);

  spec.compute = parse_compute_steps(errors, top->find("compute"), table_names, defined_names);

  const JsonValue* components = top->find("components");
  if (components == nullptr || !components->is_array() || components->get_array().empty()) {
    add_spec_error(errors, "/components", document_texts::kNoComponents,
                   document_texts::kNoComponentsHint);
  } else {
    const boost::json::array& list = components->get_array();
    if (list.size() > 16)
      add_spec_error(errors, "/components", document_texts::kTooManyComponents,
                     document_texts::kTooManyComponentsHint);
    for (std::size_t i = 0; i < list.size() && i < 16; ++i) {
      const std::string path = child_path("/components", i);
      auto component = parse_component(errors, list[i], path, table_names, defined_names, spec.params);
      if (!component) continue;
      const bool twice = std::any_of(spec.components.begin(), spec.components.end(),
                                     [&](const ComponentSpec& c) { return c.id == component->id; });
      if (twice)
        add_spec_error_text(errors, child_path(path, "id"), spec_text(document_texts::kUsedTwice, component->id),
                            document_texts::kUsedTwiceHint);
      spec.components.push_back(std::move(*component));
    }
  }

  spec.layout = read_layout(errors, top->find("layout"), spec.components);
  if (!errors.empty()) return tl::unexpected(std::move(errors).take());
  return spec;
}

tl::expected<JsonValue, std::vector<SpecError>> read_spec_text(std::string_view text) {
  json::Limits limits;
  limits.max_depth = 64;
  limits.repeated_keys = json::Limits::RepeatedKeys::keep_last;
  auto doc = json::parse_strict(text, limits);
  if (!doc) return tl::unexpected(std::vector<SpecError>{{"/", doc.error().text, ""}});
  return std::move(*doc);
}

tl::expected<ToolSpec, std::vector<SpecError>> parse_tool_spec_text(std::string_view text) {
  auto doc = read_spec_text(text);
  if (!doc) return tl::unexpected(std::move(doc.error()));
  return parse_tool_spec(*doc);
}

}  // namespace kova::playground
