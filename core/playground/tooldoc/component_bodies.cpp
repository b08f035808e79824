#include <algorithm>

#include "core/playground/tooldoc/colour_texts.h"
#include "core/playground/tooldoc/body_texts.h"
#include "core/playground/tooldoc/compute_steps.h"
#include "core/playground/tooldoc/components.h"
#include "core/playground/tooldoc/expr_ref_texts.h"
#include "core/text/white_space.h"

namespace kova::playground {

namespace {

const std::vector<std::string_view> kTableColumnKeys = {"col", "label", "format", "color"};
const std::vector<std::string_view> kGaugeZoneKeys = {"to", "color"};

std::optional<TableColumnSpec> read_table_column(SpecErrorList& errors, const JsonValue& entry,
                                                 const std::string& at, const BodyContext& ctx) {
  TableColumnSpec column;
  if (entry.is_string()) {
    column.name = json_text(entry);
    if (!is_column_name(column.name)) {
      add_spec_error(errors, child_path(at, "col"), body_texts::kColumnName);
      return std::nullopt;
    }
    column.label = {column.name, column.name};
    return column;
  }
  if (!entry.is_object()) {
    add_spec_error(errors, at, body_texts::kColumnForm);
    return std::nullopt;
  }
  auto f = check_object_fields(errors, entry, at, kTableColumnKeys);
  if (!f || !f->clean) return std::nullopt;
  const auto col = text_member(*f->object, "col");
  if (!col || !is_column_name(*col)) {
    add_spec_error(errors, child_path(at, "col"), body_texts::kColumnName);
    return std::nullopt;
  }
  column.name = *col;
  if (auto label = read_bilingual_text(errors, f->find("label"), child_path(at, "label"), 30))
    column.label = std::move(*label);
  else
    column.label = {column.name, column.name};
  column.format = read_format_field(errors, f->find("format"), child_path(at, "format"));
  column.colour = parse_colour_spec(errors, f->find("color"), child_path(at, "color"),
                                    ExprPlace::over_rows, ctx.table_names, ctx.defined_names);
  return column;
}

// The trimmed texts between "{{" and "}}", scanning from the start.
std::vector<std::string_view> text_placeholders(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  for (;;) {
    const std::size_t open = text.find("{{", at);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find("}}", open + 2);
    if (close == std::string_view::npos) break;
    out.push_back(trim_white_space(text.substr(open + 2, close - open - 2)));
    at = close + 2;
  }
  return out;
}

void check_placeholders(SpecErrorList& errors, std::string_view text, const std::string& at,
                        const BodyContext& ctx) {
  const std::vector<std::string_view> placeholders = text_placeholders(text);
  for (std::size_t i = 0; i < placeholders.size(); ++i) {
    if (i == 12) {
      add_spec_error(errors, at, body_texts::kTooManyPlaceholders);
      return;
    }
    std::string_view expression = placeholders[i];
    std::string_view format;
    if (const std::size_t bar = expression.find('|'); bar != std::string_view::npos) {
      format = expression.substr(bar + 1);
      expression = expression.substr(0, bar);
    }
    if (!parse_number_format(format))
      add_spec_error_text(errors, at, spec_text(colour_texts::kNotFormat, format),
                          body_texts::kPlaceholderFormatHint);
    read_checked_expr(errors, expression, at, ExprPlace::one_number, ctx.table_names,
                      ctx.defined_names);
  }
}

}  // namespace

std::optional<TableComponentSpec> read_table_body(SpecErrorList& errors, const BodyContext& ctx) {
  auto table = read_table_ref(errors, *ctx.fields.object, "table", ctx.path, ctx.table_names);
  if (!table) return std::nullopt;
  TableComponentSpec spec;
  spec.table = std::move(*table);
  const std::string columns_path = child_path(ctx.path, "columns");
  if (const JsonValue* columns = ctx.fields.find("columns"); columns != nullptr) {
    if (!columns->is_array()) {
      add_spec_error(errors, columns_path, body_texts::kColumnsList);
    } else {
      const boost::json::array& list = columns->get_array();
      for (std::size_t i = 0; i < list.size() && i < 10; ++i)
        if (auto column = read_table_column(errors, list[i], child_path(columns_path, i), ctx))
          spec.columns.push_back(std::move(*column));
      if (list.size() > 10) add_spec_error(errors, columns_path, body_texts::kTooManyColumns);
    }
  }
  if (auto limit = unsigned_whole(ctx.fields.find("limit"))) {
    spec.limit = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(*limit, 1, 200));
    if (spec.limit != *limit) add_spec_error(errors, child_path(ctx.path, "limit"), body_texts::kLimit);
  }
  if (auto sort = text_member(*ctx.fields.object, "sort")) {
    if (*sort == "as_is") {
      spec.newest_first = false;
    } else if (*sort != "newest_first") {
      add_spec_error(errors, child_path(ctx.path, "sort"), body_texts::kSort);
      spec.newest_first = false;
    }
  }
  return spec;
}

std::optional<LadderSpec> read_ladder_body(SpecErrorList& errors, const BodyContext& ctx) {
  auto table = read_table_ref(errors, *ctx.fields.object, "table", ctx.path, ctx.table_names);
  if (!table) return std::nullopt;
  LadderSpec spec;
  spec.table = std::move(*table);
  spec.left_label = read_bilingual_text(errors, ctx.fields.find("left_label"),
                                        child_path(ctx.path, "left_label"), 24)
                        .value_or(ladder_left_label());
  spec.right_label = read_bilingual_text(errors, ctx.fields.find("right_label"),
                                         child_path(ctx.path, "right_label"), 24)
                         .value_or(ladder_right_label());
  spec.levels = parse_levels(errors, ctx.fields.find("levels"), child_path(ctx.path, "levels"),
                             ctx.table_names, ctx.defined_names);
  spec.strike = read_text_field_or(ctx.fields, "strike", "strike");
  spec.left = read_text_field_or(ctx.fields, "left", "calls_net_premium");
  spec.right = read_text_field_or(ctx.fields, "right", "puts_net_premium");
  return spec;
}

std::optional<GaugeSpec> read_gauge_body(SpecErrorList& errors, const BodyContext& ctx) {
  const JsonValue* value = ctx.fields.find("value");
  // A gauge without a text value is left out without an error of its own.
  if (value == nullptr || !value->is_string()) return std::nullopt;
  auto expr = read_checked_expr(errors, json_text(*value), child_path(ctx.path, "value"),
                                ExprPlace::one_number, ctx.table_names, ctx.defined_names);
  if (!expr) return std::nullopt;
  GaugeSpec spec;
  spec.value = std::move(*expr);
  spec.min = json_number(ctx.fields.find("min")).value_or(0);
  spec.max = json_number(ctx.fields.find("max")).value_or(1);
  if (!(spec.min < spec.max)) add_spec_error(errors, ctx.path, body_texts::kGaugeMinMax);
  spec.format = read_format_field(errors, ctx.fields.find("format"), child_path(ctx.path, "format"));
  if (const JsonValue* zones = ctx.fields.find("zones"); zones != nullptr && zones->is_array()) {
    const boost::json::array& list = zones->get_array();
    for (std::size_t i = 0; i < list.size() && i < 6; ++i) {
      const std::string at = child_path(child_path(ctx.path, "zones"), i);
      auto f = check_object_fields(errors, list[i], at, kGaugeZoneKeys);
      if (!f || !f->clean) continue;
      GaugeZone zone;
      zone.to = json_number(f->find("to")).value_or(spec.max);
      const JsonValue* colour = f->find("color");
      if (colour == nullptr) continue;
      auto c = colour->is_string() ? parse_colour(json_text(*colour)) : std::nullopt;
      if (!c) {
        add_spec_error(errors, child_path(at, "color"), colour_texts::kNotColour, colour_texts::kColourHint);
        continue;
      }
      zone.colour = *c;
      spec.zones.push_back(zone);
    }
  }
  return spec;
}

TextBody read_text_body(SpecErrorList& errors, const BodyContext& ctx) {
  TextBody body;
  const std::string text_path = child_path(ctx.path, "text");
  if (auto text = read_bilingual_text(errors, ctx.fields.find("text"), text_path, 1500)) {
    body.text_en = std::move(text->en);
    body.text_ar = std::move(text->ar);
  }
  check_placeholders(errors, body.text_en, child_path(text_path, "en"), ctx);
  check_placeholders(errors, body.text_ar, child_path(text_path, "ar"), ctx);
  return body;
}

}  // namespace kova::playground
