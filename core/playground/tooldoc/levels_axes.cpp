#include "core/playground/tooldoc/levels_axes.h"

#include "core/playground/tooldoc/colour_texts.h"
#include "core/playground/tooldoc/compute_steps.h"
#include "core/playground/tooldoc/expr_ref_texts.h"
#include "core/playground/tooldoc/level_texts.h"

namespace kova::playground {

namespace {

const std::vector<std::string_view> kLevelKeys = {"value", "label", "color"};
const std::vector<std::string_view> kAxisKeys = {"scale", "min", "max", "labels", "title", "col"};

}  // namespace

std::vector<LevelLine> parse_levels(SpecErrorList& errors, const JsonValue* value,
                                    std::string_view path,
                                    const std::vector<std::string>& table_names,
                                    const std::vector<std::string>& defined_names) {
  std::vector<LevelLine> lines;
  if (value == nullptr) return lines;
  if (!value->is_array()) {
    add_spec_error(errors, path, level_texts::kLevelsList, level_texts::kLevelsListHint);
    return lines;
  }
  const boost::json::array& items = value->get_array();
  for (std::size_t i = 0; i < items.size() && i < 8; ++i) {
    const std::string at = child_path(path, i);
    auto f = check_object_fields(errors, items[i], at, kLevelKeys);
    if (!f) continue;
    const std::string value_path = child_path(at, "value");
    std::optional<ReadExpr> read;
    const JsonValue* v = f->find("value");
    if (v != nullptr && v->is_number()) {
      read = ReadExpr{number_expr(*json_number(v)), {}};
    } else if (v != nullptr && v->is_string()) {
      read = read_expr_field(errors, json_text(*v), value_path, ExprPlace::one_number);
    } else {
      add_spec_error(errors, value_path, level_texts::kLevelValue, level_texts::kLevelValueHint);
    }
    LevelLine line;
    if (auto label = read_bilingual_text(errors, f->find("label"), child_path(at, "label"), 30))
      line.label = std::move(*label);
    line.colour = read_plain_colour(errors, f->find("color"), child_path(at, "color"), ColourRole::info);
    if (!read) continue;
    check_expr_refs(errors, read->refs, value_path, table_names, defined_names);
    line.value = std::move(read->expr);
    lines.push_back(std::move(line));
  }
  if (items.size() > 8) add_spec_error(errors, path, level_texts::kTooManyLevels);
  return lines;
}

CanvasAxis parse_canvas_axis(const ObjectFields& component, std::string_view path,
                             SpecErrorList& errors, std::string_view letter) {
  CanvasAxis axis;
  axis.column = letter;
  const JsonValue* v = component.find(letter);
  if (v == nullptr) return axis;
  if (v->is_string()) {
    axis.column = json_text(*v);
    return axis;
  }
  const std::string at = child_path(path, letter);
  auto f = check_object_fields(errors, *v, at, kAxisKeys);
  if (!f) return axis;
  if (auto scale = text_member(*f->object, "scale")) {
    if (*scale == "log") axis.scale = AxisScale::log;
    else if (*scale == "category") axis.scale = AxisScale::category;
    else if (*scale != "linear") add_spec_error(errors, child_path(at, "scale"), level_texts::kScale);
  }
  axis.min = json_number(f->find("min"));
  axis.max = json_number(f->find("max"));
  if (axis.min && axis.max && !(*axis.min < *axis.max)) add_spec_error(errors, at, level_texts::kMinMax);
  if (axis.scale == AxisScale::log && axis.min && !(*axis.min > 0))
    add_spec_error(errors, child_path(at, "min"), level_texts::kLogMin);
  if (const JsonValue* labels = f->find("labels"); labels != nullptr && labels->is_array()) {
    for (const JsonValue& item : labels->get_array()) {
      if (axis.labels.size() == 60) break;
      if (item.is_string()) axis.labels.emplace_back(cut_to_chars(json_text(item), 24));
    }
  }
  if (axis.scale == AxisScale::category && axis.labels.empty())
    add_spec_error(errors, child_path(at, "labels"), level_texts::kCategoryLabels,
                   level_texts::kCategoryLabelsHint);
  if (auto title = read_bilingual_text(errors, f->find("title"), child_path(at, "title"), 40))
    axis.title = std::move(*title);
  if (auto col = text_member(*f->object, "col")) axis.column = *col;
  return axis;
}

std::optional<std::string> read_column_field(const ObjectFields& component, std::string_view path,
                                             SpecErrorList& errors, std::string_view key) {
  const JsonValue* v = component.find(key);
  if (v == nullptr) return std::nullopt;
  if (v->is_string() && is_column_name(json_text(*v))) return std::string(json_text(*v));
  add_spec_error(errors, child_path(path, key), level_texts::kColumnOfTable);
  return std::nullopt;
}

std::string read_text_field_or(const ObjectFields& component, std::string_view key,
                               std::string_view fallback) {
  const JsonValue* v = component.find(key);
  return std::string(v != nullptr && v->is_string() ? json_text(*v) : fallback);
}

BilingualText ladder_left_label() { return {"Calls", "شراء"}; }
BilingualText ladder_right_label() { return {"Puts", "بيع"}; }

}  // namespace kova::playground
