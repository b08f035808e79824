#pragma once
// The components of a spec: what the tool draws, and the member's controls.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/playground/tooldoc/colours.h"
#include "core/playground/tooldoc/levels_axes.h"
#include "core/playground/tooldoc/number_formats.h"
#include "core/playground/tooldoc/params.h"

namespace kova::playground {

// The nine chart types. The chart body itself is read with the charts.
enum class ChartKind : std::uint8_t { line, area, bar, candle, scatter, histogram, heatmap, hbar, canvas };
std::string_view chart_kind_name(ChartKind kind);

struct ChartSpec {
  ChartKind kind = ChartKind::line;
  std::string table;     // empty: the chart draws no table
  std::string backtest;  // the "as" of the back-test step it shows, if any
};

struct TileItem {
  BilingualText label;  // at most 40 characters
  SpecExpr value;       // one number
  NumberFormat format;
  ColourSpec colour;
  std::optional<SpecExpr> sub;  // one number
  NumberFormat sub_format;
};

struct TableColumnSpec {
  std::string name;
  BilingualText label;
  ColourSpec colour;
  NumberFormat format;
};

struct TableComponentSpec {
  std::string table;
  std::vector<TableColumnSpec> columns;  // at most 10; empty: the table's own
  std::uint32_t limit = 50;
  bool newest_first = true;
};

struct LadderSpec {
  std::string table;
  std::string strike = "strike";
  std::string left = "calls_net_premium";
  std::string right = "puts_net_premium";
  BilingualText left_label;
  BilingualText right_label;
  std::vector<LevelLine> levels;
};

struct GaugeZone {
  double to = 1;
  SpecColour colour = ColourRole::info;
};

struct GaugeSpec {
  SpecExpr value;  // one number
  double min = 0;
  double max = 1;
  NumberFormat format;
  std::vector<GaugeZone> zones;  // at most 6
};

struct TextBody {
  std::string text_en;  // at most 1500 characters each
  std::string text_ar;
};

struct ControlSpec {
  std::string param;  // the parameter it shows
};

using TilesBody = std::vector<TileItem>;

using ComponentBody = std::variant<ChartSpec, TilesBody, TableComponentSpec, LadderSpec, GaugeSpec,
                                   TextBody, ControlSpec>;

struct ComponentSpec {
  std::string id;
  std::optional<BilingualText> title;  // at most 60 characters
  ComponentBody body;
};

// The weight of a component's body in the default layout.
std::uint16_t default_layout_weight(const ComponentBody& body);

// Reads one entry of "components" at `path` ("/components/{i}"). Nothing when
// the entry cannot stand (its errors are in the list).
std::optional<ComponentSpec> parse_component(SpecErrorList& errors, const JsonValue& entry,
                                             std::string_view path,
                                             const std::vector<std::string>& table_names,
                                             const std::vector<std::string>& defined_names,
                                             const std::vector<SpecParam>& params);

// One tile from the members of its object (a "tiles" item, or a "stat"
// component itself). Nothing when its value cannot be read.
std::optional<TileItem> parse_tile_item(SpecErrorList& errors, const ObjectFields& tile,
                                        std::string_view path,
                                        const std::vector<std::string>& table_names,
                                        const std::vector<std::string>& defined_names);

struct BodyContext {
  const ObjectFields& fields;
  std::string_view path;
  const std::vector<std::string>& table_names;
  const std::vector<std::string>& defined_names;
};
std::optional<TableComponentSpec> read_table_body(SpecErrorList& errors, const BodyContext& ctx);
std::optional<LadderSpec> read_ladder_body(SpecErrorList& errors, const BodyContext& ctx);
std::optional<GaugeSpec> read_gauge_body(SpecErrorList& errors, const BodyContext& ctx);
TextBody read_text_body(SpecErrorList& errors, const BodyContext& ctx);

}  // namespace kova::playground
