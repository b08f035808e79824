#include "core/playground/tooldoc/components.h"

#include <algorithm>
#include <array>

#include "core/playground/tooldoc/component_texts.h"
#include "core/playground/tooldoc/tile_texts.h"
#include "core/playground/tooldoc/expr_ref_texts.h"

namespace kova::playground {

namespace {

constexpr std::array<std::string_view, 9> kChartKindNames = {
    "line", "area", "bar", "candle", "scatter", "histogram", "heatmap", "hbar", "canvas"};

const std::vector<std::string_view> kChartKeys = {
    "id",     "type",   "title",   "table", "x",     "series",  "open",     "high",
    "low",    "close",  "levels",  "markers", "y_format", "bins", "y",        "value",
    "zero",   "y_scale", "panes",  "drawings", "view", "figure", "backtest", "select"};
const std::vector<std::string_view> kCanvasKeys = {
    "id", "type", "title", "table", "x", "y", "series", "levels", "y_format", "drawings", "view",
    "figure", "polar", "axes", "grid"};
const std::vector<std::string_view> kTableKeys = {"id", "type", "title", "table", "columns", "limit", "sort"};
const std::vector<std::string_view> kStatKeys = {"id",    "type",  "title", "label",
                                                 "value", "format", "color", "sub", "sub_format"};
const std::vector<std::string_view> kTilesKeys = {"id", "type", "title", "items"};
const std::vector<std::string_view> kLadderKeys = {"id",   "type",       "title",       "table", "strike",
                                                   "left", "right", "left_label", "right_label", "levels"};
const std::vector<std::string_view> kGaugeKeys = {"id", "type", "title", "value", "min", "max", "format", "zones"};
const std::vector<std::string_view> kTextKeys = {"id", "type", "title", "text"};
const std::vector<std::string_view> kControlKeys = {"id", "type", "title", "param"};
const std::vector<std::string_view> kTileKeys = {"label", "value", "format", "color", "sub", "sub_format"};

const std::vector<std::string_view>* allowed_keys(std::string_view type) {
  if (type == "canvas") return &kCanvasKeys;
  if (std::find(kChartKindNames.begin(), kChartKindNames.end(), type) != kChartKindNames.end())
    return &kChartKeys;
  if (type == "table") return &kTableKeys;
  if (type == "stat") return &kStatKeys;
  if (type == "tiles") return &kTilesKeys;
  if (type == "ladder") return &kLadderKeys;
  if (type == "gauge") return &kGaugeKeys;
  if (type == "text") return &kTextKeys;
  if (param_kind_by_name(type)) return &kControlKeys;
  return nullptr;
}

std::optional<ComponentBody> read_control(SpecErrorList& errors, const ObjectFields& f,
                                          std::string_view type, std::string_view path,
                                          const std::vector<SpecParam>& params) {
  auto name = read_text_field(errors, *f.object, "param", path);
  if (!name) return std::nullopt;
  const std::string at = child_path(path, "param");
  const auto param = std::find_if(params.begin(), params.end(),
                                  [&](const SpecParam& p) { return p.id == *name; });
  if (param == params.end()) {
    add_spec_error_text(errors, at, spec_text(component_texts::kNoParam, *name), component_texts::kNoParamHint);
  } else if (param_kind_name(param->kind) != type) {
    add_spec_error_text(errors, at,
                        spec_text(component_texts::kWrongParamKind, *name, param_kind_name(param->kind), type));
  }
  return ControlSpec{std::string(*name)};
}

std::optional<ComponentBody> read_tiles(SpecErrorList& errors, const BodyContext& ctx) {
  TilesBody tiles;
  const JsonValue* items = ctx.fields.find("items");
  const std::string items_path = child_path(ctx.path, "items");
  if (items == nullptr || !items->is_array() || items->get_array().empty() ||
      items->get_array().size() > 8) {
    add_spec_error(errors, items_path, tile_texts::kItems, tile_texts::kItemsHint);
    return tiles;
  }
  const boost::json::array& list = items->get_array();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string at = child_path(items_path, i);
    auto f = check_object_fields(errors, list[i], at, kTileKeys);
    if (!f) continue;
    if (auto tile = parse_tile_item(errors, *f, at, ctx.table_names, ctx.defined_names))
      tiles.push_back(std::move(*tile));
  }
  return tiles;
}

}  // namespace

std::string_view chart_kind_name(ChartKind kind) {
  return kChartKindNames[static_cast<std::size_t>(kind)];
}

std::uint16_t default_layout_weight(const ComponentBody& body) {
  switch (body.index()) {
    case 0:  // chart
    case 2:  // table
    case 3:  // ladder
      return 5;
    default:  // tiles, gauge, text (controls sit in their own row)
      return 2;
  }
}

std::optional<TileItem> parse_tile_item(SpecErrorList& errors, const ObjectFields& tile,
                                        std::string_view path,
                                        const std::vector<std::string>& table_names,
                                        const std::vector<std::string>& defined_names) {
  TileItem item;
  if (auto label = read_bilingual_text(errors, tile.find("label"), child_path(path, "label"), 40))
    item.label = std::move(*label);
  const JsonValue* value = tile.find("value");
  const std::string value_path = child_path(path, "value");
  if (value == nullptr || !value->is_string()) {
    add_spec_error(errors, value_path, tile_texts::kValue, tile_texts::kValueHint);
    return std::nullopt;
  }
  auto expr = read_checked_expr(errors, json_text(*value), value_path, ExprPlace::one_number,
                                table_names, defined_names);
  if (!expr) return std::nullopt;
  item.value = std::move(*expr);
  item.format = read_format_field(errors, tile.find("format"), child_path(path, "format"));
  item.colour = parse_colour_spec(errors, tile.find("color"), child_path(path, "color"),
                                  ExprPlace::one_number, table_names, defined_names);
  if (const JsonValue* sub = tile.find("sub"); sub != nullptr && sub->is_string()) {
    item.sub = read_checked_expr(errors, json_text(*sub), child_path(path, "sub"),
                                 ExprPlace::one_number, table_names, defined_names);
    if (item.sub)
      item.sub_format = read_format_field(errors, tile.find("sub_format"), child_path(path, "sub_format"));
  }
  return item;
}

std::optional<ComponentSpec> parse_component(SpecErrorList& errors, const JsonValue& entry,
                                             std::string_view path,
                                             const std::vector<std::string>& table_names,
                                             const std::vector<std::string>& defined_names,
                                             const std::vector<SpecParam>& params) {
  std::string_view type;
  if (entry.is_object()) type = text_member(entry.get_object(), "type").value_or("");
  const std::vector<std::string_view>* keys = allowed_keys(type);
  if (keys == nullptr) {
    add_spec_error_text(errors, child_path(path, "type"), spec_text(component_texts::kNotType, type),
                        component_texts::kTypeHint);
    return std::nullopt;
  }
  auto f = check_object_fields(errors, entry, path, *keys);
  if (!f || !f->clean) return std::nullopt;
  ComponentSpec component;
  component.id = text_member(*f->object, "id").value_or("");
  if (!is_spec_id(component.id))
    add_spec_error(errors, child_path(path, "id"), component_texts::kBadId, component_texts::kBadIdHint);
  component.title = read_bilingual_text(errors, f->find("title"), child_path(path, "title"), 60);

  const BodyContext ctx{*f, path, table_names, defined_names};
  std::optional<ComponentBody> body;
  if (const auto chart = std::find(kChartKindNames.begin(), kChartKindNames.end(), type);
      chart != kChartKindNames.end()) {
    body = ChartSpec{static_cast<ChartKind>(chart - kChartKindNames.begin()),
                     std::string(text_member(*f->object, "table").value_or("")),
                     std::string(text_member(*f->object, "backtest").value_or(""))};
  } else if (type == "tiles") {
    body = read_tiles(errors, ctx);
  } else if (type == "stat") {
    if (auto tile = parse_tile_item(errors, *f, path, table_names, defined_names))
      body = TilesBody{std::move(*tile)};
  } else if (type == "table") {
    body = read_table_body(errors, ctx);
  } else if (type == "ladder") {
    body = read_ladder_body(errors, ctx);
  } else if (type == "gauge") {
    body = read_gauge_body(errors, ctx);
  } else if (type == "text") {
    body = read_text_body(errors, ctx);
  } else {
    body = read_control(errors, *f, type, path, params);
  }
  if (!body) return std::nullopt;
  component.body = std::move(*body);
  return component;
}

}  // namespace kova::playground
