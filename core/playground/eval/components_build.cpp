#include "core/playground/eval/components_build.h"

#include <algorithm>
#include <cmath>

#include "core/playground/expr/eval.h"
#include "core/playground/expr/expr.h"
#include "core/playground/tooldoc/number_formats.h"
#include "core/text/white_space.h"

namespace kova::playground {
namespace {

constexpr std::string_view kTextNotNumber = "this gives a text, not a number";

// The number of a one-number place, or the message it fails with.
tl::expected<double, std::string> scalar_number(const SpecExpr& expr, const ComponentContext& ctx) {
  if (!expr.tree) return tl::unexpected(std::string("this needs one number"));
  auto v = eval_scalar(*expr.tree, ctx.tables, ctx.params, ctx.budget);
  if (!v) return tl::unexpected(std::move(v.error().text));
  if (const double* d = std::get_if<double>(&*v)) return *d;
  return tl::unexpected(std::string(kTextNotNumber));
}

std::string first_scalars(std::string_view text, size_t most) {
  size_t i = 0, n = 0;
  while (i < text.size() && n < most) {
    i += utf8_char_at(text, i).len;
    ++n;
  }
  return std::string(text.substr(0, i));
}

bool waits_for_loading(const std::vector<std::string>& names, const ComponentContext& ctx) {
  for (const std::string& name : names)
    if (!ctx.tables.contains(name) && missing_table_reason(name, ctx.lineage, ctx.states).loading) return true;
  return false;
}

std::string_view component_type_text(const ComponentBody& body) {
  struct Visit {
    std::string_view operator()(const ChartSpec& c) const { return chart_kind_name(c.kind); }
    std::string_view operator()(const TilesBody&) const { return "tiles"; }
    std::string_view operator()(const TableComponentSpec&) const { return "table"; }
    std::string_view operator()(const LadderSpec&) const { return "ladder"; }
    std::string_view operator()(const GaugeSpec&) const { return "gauge"; }
    std::string_view operator()(const TextBody&) const { return "text"; }
    std::string_view operator()(const ControlSpec&) const { return "control"; }
  };
  return std::visit(Visit{}, body);
}

void build_tiles(const TilesBody& items, const ComponentContext& ctx, EvaluatedComponent& out) {
  DrawnTiles tiles;
  std::vector<std::string> all_names;
  std::vector<std::optional<std::string>> reasons;
  for (const TileItem& item : items) {
    std::vector<std::string> names;
    collect_expr_tables(item.value, names);
    all_names.insert(all_names.end(), names.begin(), names.end());
    const bool waiting = waits_for_loading(names, ctx);
    std::optional<std::string> reason;
    for (const std::string& name : names) {
      if (ctx.tables.contains(name)) continue;
      MissingTable m = missing_table_reason(name, ctx.lineage, ctx.states);
      if (!m.loading) {
        reason = std::move(m.text);
        break;
      }
    }
    DrawnTile tile;
    tile.label = text_in(item.label, ctx.arabic);
    bool recorded_reason = false;
    const auto value = scalar_number(item.value, ctx);
    if (!value) {
      tile.colour = ColourRole::muted;
      if (waiting) {
        tile.shown = kEllipsis;
      } else {
        tile.shown = kDash;
        if (!reason) {
          if (!out.error) out.error = value.error();
        } else {
          recorded_reason = true;
        }
      }
    } else {
      tile.colour = tile_colour(item.colour, *value, ctx);
      tile.shown = format_number_as(*value, item.format);
      if (std::isfinite(*value)) tile.value = *value;
    }
    if (item.sub) {
      if (const auto sub = scalar_number(*item.sub, ctx)) tile.sub = format_number_as(*sub, item.sub_format);
    }
    for (const std::string& name : names) {
      if (const auto it = ctx.lineage.find(name); it != ctx.lineage.end()) {
        if (auto label = first_source_label(it->second, ctx.states)) {
          tile.of = std::move(label);
          break;
        }
      }
    }
    if (tile.shown == kDash && !tile.value && reason) tile.of = first_scalars(*reason, 90);
    reasons.push_back(recorded_reason ? reason : std::nullopt);
    tiles.push_back(std::move(tile));
  }
  if (!reasons.empty() && std::all_of(reasons.begin(), reasons.end(), [](const auto& r) { return r.has_value(); }) &&
      !out.error)
    out.error = *reasons.front();
  out.sources = component_sources(all_names, ctx.lineage, ctx.states);
  out.drawn = std::move(tiles);
}

void build_gauge(const GaugeSpec& gauge, const ComponentContext& ctx, EvaluatedComponent& out) {
  std::vector<std::string> names;
  collect_expr_tables(gauge.value, names);
  out.sources = component_sources(names, ctx.lineage, ctx.states);
  DrawnGauge drawn;
  drawn.min = gauge.min;
  drawn.max = gauge.max;
  const auto value = scalar_number(gauge.value, ctx);
  if (value) {
    drawn.colour = ColourRole::info;
    for (const GaugeZone& zone : gauge.zones)
      if (zone.to >= *value) {
        drawn.colour = zone.colour;
        break;
      }
    drawn.shown = format_number_as(*value, gauge.format);
    if (std::isfinite(*value)) drawn.value = *value;
  } else {
    if (waits_for_loading(names, ctx))
      out.loading = true;
    else
      out.error = value.error();
    drawn.shown = kEllipsis;
    drawn.colour = ColourRole::muted;
  }
  out.drawn = std::move(drawn);
}

std::string fill_text_place(std::string_view place, const ComponentContext& ctx) {
  place = trim_white_space(place);
  std::string_view expr_text = place, format_text;
  if (const size_t bar = place.find('|'); bar != std::string_view::npos) {
    expr_text = place.substr(0, bar);
    format_text = place.substr(bar + 1);
  }
  auto tree = parse_expression(expr_text);
  if (!tree) return "?";
  auto v = eval_scalar(**tree, ctx.tables, ctx.params, ctx.budget);
  if (!v) return std::string(kEllipsis);
  if (const std::string* text = std::get_if<std::string>(&*v)) return *text;
  const NumberFormat format = parse_number_format(format_text).value_or(NumberFormat{});
  return format_number_as(std::get<double>(*v), format);
}

void build_text(const TextBody& body, const ComponentContext& ctx, EvaluatedComponent& out) {
  std::string_view rest = ctx.arabic && !body.text_ar.empty() ? body.text_ar : body.text_en;
  std::string text;
  for (;;) {
    const size_t open = rest.find("{{");
    if (open == std::string_view::npos) {
      text += rest;
      break;
    }
    text += rest.substr(0, open);
    const size_t close = rest.find("}}", open + 2);
    if (close == std::string_view::npos) {
      text += rest.substr(open);
      break;
    }
    text += fill_text_place(rest.substr(open + 2, close - open - 2), ctx);
    rest.remove_prefix(close + 2);
  }
  out.drawn = DrawnText{std::move(text)};
}

void build_chart(const ComponentSpec& component, const ChartSpec& chart, const ComponentContext& ctx,
                 EvaluatedComponent& out) {
  out.sources = component_sources({chart.table}, ctx.lineage, ctx.states);
  static const ToolTable kEmpty;
  const ToolTable* table = &kEmpty;
  if (!chart.table.empty()) {
    const auto it = ctx.tables.find(chart.table);
    if (it == ctx.tables.end()) {
      MissingTable m = missing_table_reason(chart.table, ctx.lineage, ctx.states);
      if (m.loading)
        out.loading = true;
      else
        out.error = std::move(m.text);
      return;
    }
    table = &it->second;
  }
  if (!ctx.build_chart || !*ctx.build_chart) {
    out.error = "charts cannot be drawn here";
    return;
  }
  static const LabFigures kNoFigures;
  auto drawn = (*ctx.build_chart)(component, *table, ctx.tables, ctx.params, ctx.budget, ctx.arabic,
                                  ctx.figures ? *ctx.figures : kNoFigures);
  if (drawn)
    out.drawn = std::move(*drawn);
  else
    out.error = std::move(drawn.error().text);
}

}  // namespace

const std::string& text_in(const BilingualText& text, bool arabic) {
  return arabic && !text.ar.empty() ? text.ar : text.en;
}

LayoutNode clone_layout(const LayoutNode& node) {
  LayoutNode copy;
  copy.kind = node.kind;
  copy.weight = node.weight;
  copy.id = node.id;
  copy.children.reserve(node.children.size());
  for (const LayoutNode& child : node.children) copy.children.push_back(clone_layout(child));
  return copy;
}

void collect_expr_tables(const SpecExpr& expr, std::vector<std::string>& names) {
  if (!expr.tree) return;
  const auto refs = collect_expr_refs(*expr.tree, ExprPlace::one_number);
  if (!refs) return;
  for (const std::string& table : refs->tables)
    if (std::find(names.begin(), names.end(), table) == names.end()) names.push_back(table);
}

std::vector<ComponentSource> component_sources(const std::vector<std::string>& tables,
                                               const TableLineage& lineage, const SourceStates& states) {
  std::vector<std::string> sources;
  for (const std::string& table : tables)
    if (const auto it = lineage.find(table); it != lineage.end())
      sources.insert(sources.end(), it->second.begin(), it->second.end());
  std::sort(sources.begin(), sources.end());
  sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
  std::vector<ComponentSource> out;
  for (const std::string& name : sources)
    if (const auto it = states.find(name); it != states.end())
      out.push_back({it->second.age_ms, it->second.origin, it->second.label});
  return out;
}

MissingTable missing_table_reason(std::string_view table, const TableLineage& lineage, const SourceStates& states) {
  if (const auto it = lineage.find(table); it != lineage.end() && !it->second.empty()) {
    for (const std::string& source : it->second)
      if (const auto s = states.find(source); s != states.end() && s->second.loading)
        return {true, "loading\xE2\x80\xA6"};
    for (const std::string& source : it->second)
      if (const auto s = states.find(source); s != states.end() && s->second.failure)
        return {false, source + ": " + *s->second.failure};
  }
  return {false, "table \"" + std::string(table) + "\" could not be made (see the compute step errors)"};
}

std::optional<std::string> first_source_label(const std::vector<std::string>& sources, const SourceStates& states) {
  for (const std::string& name : sources)
    if (const auto it = states.find(name); it != states.end() && !it->second.label.empty()) return it->second.label;
  return std::nullopt;
}

SpecColour tile_colour(const ColourSpec& rule, double v, const ComponentContext& ctx) {
  if (const auto* plain = std::get_if<SpecColour>(&rule)) return *plain;
  if (std::holds_alternative<SignColour>(rule)) {
    if (v > 0) return ColourRole::up;
    if (v < 0) return ColourRole::down;
    return ColourRole::text;
  }
  if (const auto* cond = std::get_if<ColourRule>(&rule)) {
    const auto c = scalar_number(cond->condition, ctx);
    return c && std::isfinite(*c) && *c != 0 ? cond->then_colour : cond->else_colour;
  }
  return ColourRole::text;
}

EvaluatedComponent build_basic_components(const ComponentSpec& component, const ComponentContext& ctx) {
  EvaluatedComponent out;
  out.id = component.id;
  out.type = std::string(component_type_text(component.body));
  if (component.title) out.title = text_in(*component.title, ctx.arabic);
  if (const auto* chart = std::get_if<ChartSpec>(&component.body)) build_chart(component, *chart, ctx, out);
  else if (const auto* tiles = std::get_if<TilesBody>(&component.body)) build_tiles(*tiles, ctx, out);
  else if (const auto* gauge = std::get_if<GaugeSpec>(&component.body)) build_gauge(*gauge, ctx, out);
  else if (const auto* text = std::get_if<TextBody>(&component.body)) build_text(*text, ctx, out);
  else if (const auto* table = std::get_if<TableComponentSpec>(&component.body)) build_table_component(*table, ctx, out);
  else if (const auto* ladder = std::get_if<LadderSpec>(&component.body)) build_ladder_component(*ladder, ctx, out);
  else if (const auto* control = std::get_if<ControlSpec>(&component.body)) build_control_component(*control, ctx, out);
  return out;
}

}  // namespace kova::playground
