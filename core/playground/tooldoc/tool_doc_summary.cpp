#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include "core/playground/tooldoc/tool_doc.h"

namespace kova::playground {

namespace {

using boost::json::array;
using boost::json::object;

JsonValue text_pair(const BilingualText& t) { return object{{"en", t.en}, {"ar", t.ar}}; }

JsonValue colour_spec_json(const ColourSpec& c) {
  if (std::holds_alternative<std::monostate>(c)) return nullptr;
  if (const auto* plain = std::get_if<SpecColour>(&c)) return JsonValue(colour_name(*plain));
  if (std::holds_alternative<SignColour>(c)) return "sign";
  const auto& rule = std::get<ColourRule>(c);
  return object{{"if", rule.condition.text},
                {"then", colour_name(rule.then_colour)},
                {"else", colour_name(rule.else_colour)}};
}

JsonValue refresh_json(const SourceRefresh& r) {
  if (r.mode == SourceRefresh::Mode::live) return "live";
  if (r.mode == SourceRefresh::Mode::once) return "once";
  return r.seconds;
}

JsonValue param_json(const SpecParam& p) {
  object o{{"id", p.id}, {"label", object{{"en", p.label_en}, {"ar", p.label_ar}}},
           {"type", param_kind_name(p.kind)}};
  switch (p.kind) {
    case ParamKind::symbol:
      o["default"] = p.symbol_default;
      break;
    case ParamKind::date_range:
      o["days"] = p.days;
      break;
    case ParamKind::dropdown: {
      array options;
      for (const std::string& s : p.options) options.emplace_back(s);
      o["options"] = std::move(options);
      o["default"] = p.option_default;
      break;
    }
    case ParamKind::slider:
      o["min"] = p.min, o["max"] = p.max, o["step"] = p.step, o["default"] = p.value;
      break;
    case ParamKind::toggle:
      o["default"] = p.toggle_default;
      break;
    case ParamKind::range:
    case ParamKind::time_range:
      o["min"] = p.min, o["max"] = p.max, o["step"] = p.step;
      o["default"] = array{p.low, p.high};
      break;
  }
  return o;
}

JsonValue agg_json(const std::vector<AggColumn>& agg) {
  object o;
  for (const AggColumn& a : agg) o[a.column] = agg_fn_name(a.fn);
  return o;
}

array texts_json(const std::vector<std::string>& texts) {
  array a;
  for (const std::string& s : texts) a.emplace_back(s);
  return a;
}

JsonValue step_json(const ComputeStep& step) {
  return std::visit(
      [](const auto& s) -> JsonValue {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, ColumnStep>) {
          return object{{"op", "column"}, {"table", s.table}, {"name", s.name}, {"expr", s.expr.text}};
        } else if constexpr (std::is_same_v<T, FilterStep>) {
          return object{{"op", "filter"}, {"table", s.table}, {"as", s.as}, {"where", s.where.text}};
        } else if constexpr (std::is_same_v<T, SortStep>) {
          return object{{"op", "sort"}, {"table", s.table}, {"as", s.as}, {"by", s.by}, {"desc", s.desc}};
        } else if constexpr (std::is_same_v<T, RowsStep>) {
          return object{{"op", s.head ? "head" : "tail"}, {"table", s.table}, {"as", s.as}, {"n", s.n}};
        } else if constexpr (std::is_same_v<T, ResampleStep>) {
          return object{{"op", "resample"}, {"table", s.table}, {"as", s.as},
                        {"agg", agg_json(s.agg)}, {"every_ms", s.every_ms}};
        } else if constexpr (std::is_same_v<T, GroupStep>) {
          static constexpr const char* kBy[] = {"time_of_day", "weekday", "date", "column"};
          object o{{"op", "group"}, {"table", s.table}, {"as", s.as}, {"agg", agg_json(s.agg)},
                   {"by", kBy[static_cast<int>(s.by.kind)]}};
          if (s.by.kind == GroupBy::Kind::time_of_day) o["minutes"] = s.by.minutes;
          if (s.by.kind == GroupBy::Kind::column) o["column"] = s.by.column;
          return o;
        } else if constexpr (std::is_same_v<T, JoinStep>) {
          return object{{"op", "join"}, {"left", s.left}, {"right", s.right}, {"as", s.as},
                        {"how", s.left_join ? "left" : "inner"}};
        } else if constexpr (std::is_same_v<T, SelectStep>) {
          return object{{"op", "select"}, {"table", s.table}, {"as", s.as}, {"columns", texts_json(s.columns)}};
        } else if constexpr (std::is_same_v<T, ScalarStep>) {
          return object{{"op", "scalar"}, {"name", s.name}, {"expr", s.expr.text}};
        } else if constexpr (std::is_same_v<T, RangeStep>) {
          return object{{"op", "range"}, {"as", s.as}, {"col", s.col}, {"from", s.from.text},
                        {"to", s.to.text}, {"n", s.n}, {"log", s.log}};
        } else if constexpr (std::is_same_v<T, FitStep>) {
          static constexpr const char* kMethod[] = {"poly", "spline", "loess"};
          object o{{"op", "fit"}, {"table", s.table}, {"as", s.as}, {"x", s.x}, {"y", s.y},
                   {"method", kMethod[static_cast<int>(s.method)]}, {"out", s.out}};
          if (s.method == FitMethod::poly) o["degree"] = s.degree;
          if (s.method == FitMethod::loess) o["frac"] = s.frac;
          if (s.on) o["on"] = *s.on;
          return o;
        } else if constexpr (std::is_same_v<T, HullStep>) {
          return object{{"op", "hull"}, {"table", s.table}, {"as", s.as}, {"x", s.x}, {"y", s.y}};
        } else if constexpr (std::is_same_v<T, ContourStep>) {
          array levels;
          for (double l : s.levels) levels.emplace_back(l);
          return object{{"op", "contour"}, {"table", s.table}, {"as", s.as}, {"x", s.x}, {"y", s.y},
                        {"z", s.z}, {"levels", std::move(levels)}, {"n", s.n}};
        } else if constexpr (std::is_same_v<T, QuantilesStep>) {
          array q;
          for (double v : s.q) q.emplace_back(v);
          object o{{"op", "quantiles"}, {"table", s.table}, {"as", s.as}, {"y", s.y}, {"q", std::move(q)}};
          if (s.window) o["window"] = *s.window;
          return o;
        } else if constexpr (std::is_same_v<T, LabStep>) {
          object inputs;
          for (const auto& [name, table] : s.spec.inputs) inputs[name] = table;
          object params;
          for (const auto& [name, value] : s.spec.params) params[name] = value;
          return object{{"op", "lab"}, {"as", s.spec.as}, {"ref", s.spec.lab_ref},
                        {"inputs", std::move(inputs)}, {"params", std::move(params)},
                        {"outputs", texts_json(s.spec.outputs)}, {"figures", texts_json(s.spec.figures)},
                        {"timeout_ms", s.spec.timeout_ms}};
        } else {
          return object{{"op", "backtest"}, {"as", s.spec->as}, {"bars", s.spec->bars},
                        {"features", texts_json(s.spec->features)}, {"sweep", s.spec->has_sweep},
                        {"breakdowns", texts_json(s.spec->breakdowns)}};
        }
      },
      step);
}

JsonValue levels_json(const std::vector<LevelLine>& levels) {
  array a;
  for (const LevelLine& l : levels)
    a.emplace_back(object{{"label", text_pair(l.label)}, {"value", l.value.text}, {"color", colour_name(l.colour)}});
  return a;
}

JsonValue tile_json(const TileItem& t) {
  object o{{"label", text_pair(t.label)}, {"value", t.value.text},
           {"format", number_format_name(t.format)}, {"color", colour_spec_json(t.colour)}};
  if (t.sub) {
    o["sub"] = t.sub->text;
    o["sub_format"] = number_format_name(t.sub_format);
  }
  return o;
}

JsonValue component_json(const ComponentSpec& c) {
  object o{{"id", c.id}};
  if (c.title) o["title"] = text_pair(*c.title);
  std::visit(
      [&](const auto& b) {
        using T = std::decay_t<decltype(b)>;
        if constexpr (std::is_same_v<T, ChartSpec>) {
          o["body"] = "chart";
          o["chart"] = chart_kind_name(b.kind);
        } else if constexpr (std::is_same_v<T, TilesBody>) {
          o["body"] = "tiles";
          array tiles;
          for (const TileItem& t : b) tiles.push_back(tile_json(t));
          o["tiles"] = std::move(tiles);
        } else if constexpr (std::is_same_v<T, TableComponentSpec>) {
          o["body"] = "table";
          array columns;
          for (const TableColumnSpec& col : b.columns)
            columns.emplace_back(object{{"name", col.name}, {"label", text_pair(col.label)},
                                        {"format", number_format_name(col.format)},
                                        {"color", colour_spec_json(col.colour)}});
          o["table"] = b.table;
          o["columns"] = std::move(columns);
          o["limit"] = b.limit;
          o["newest_first"] = b.newest_first;
        } else if constexpr (std::is_same_v<T, LadderSpec>) {
          o["body"] = "ladder";
          o["table"] = b.table, o["strike"] = b.strike, o["left"] = b.left, o["right"] = b.right;
          o["left_label"] = text_pair(b.left_label);
          o["right_label"] = text_pair(b.right_label);
          o["levels"] = levels_json(b.levels);
        } else if constexpr (std::is_same_v<T, GaugeSpec>) {
          o["body"] = "gauge";
          o["value"] = b.value.text, o["min"] = b.min, o["max"] = b.max;
          o["format"] = number_format_name(b.format);
          array zones;
          for (const GaugeZone& z : b.zones)
            zones.emplace_back(object{{"to", z.to}, {"color", colour_name(z.colour)}});
          o["zones"] = std::move(zones);
        } else if constexpr (std::is_same_v<T, TextBody>) {
          o["body"] = "text";
          o["text"] = object{{"en", b.text_en}, {"ar", b.text_ar}};
        } else {
          o["body"] = "control";
          o["param"] = b.param;
        }
      },
      c.body);
  return o;
}

JsonValue layout_json(const LayoutNode& node) {
  if (node.kind == LayoutNode::Kind::leaf) return object{{"id", node.id}, {"weight", node.weight}};
  array children;
  for (const LayoutNode& child : node.children) children.push_back(layout_json(child));
  return object{{node.kind == LayoutNode::Kind::row ? "row" : "col", std::move(children)},
                {"weight", node.weight}};
}

}  // namespace

JsonValue tool_spec_summary(const ToolSpec& spec) {
  array params, data, compute, components;
  for (const SpecParam& p : spec.params) params.push_back(param_json(p));
  for (const DataSourceSpec& d : spec.data) {
    object args;
    for (const auto& [name, value] : d.args) args[name] = value;
    object o{{"name", d.name}, {"source", source_kind_name(d.source)}, {"args", std::move(args)},
             {"refresh", refresh_json(d.refresh)}};
    if (d.inline_table) {
      array names;
      for (const std::string& n : d.inline_table->names) names.emplace_back(n);
      o["inline"] = object{{"columns", std::move(names)}, {"rows", d.inline_table->rows}};
    }
    data.push_back(std::move(o));
  }
  for (const ComputeStep& s : spec.compute) compute.push_back(step_json(s));
  for (const ComponentSpec& c : spec.components) components.push_back(component_json(c));
  return object{{"title", object{{"en", spec.title_en}, {"ar", spec.title_ar}}},
                {"icon", spec.icon},
                {"params", std::move(params)},
                {"data", std::move(data)},
                {"compute", std::move(compute)},
                {"components", std::move(components)},
                {"layout", layout_json(spec.layout)}};
}

}  // namespace kova::playground
