#pragma once
// The GEX workspace pane's arrangement: the toolbar, status lines, alerts,
// chart, top cards and side cards placed by the pane's size and its keys
// `chartonly`, `settings`, `rail`, `panels` and `sidew`.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/src/tool/tool.h"
#include "toolkit/controls/mouse_area.h"

namespace kova::tools::realtime_gex {

// The pane size with unknown or non-finite lengths replaced (1600 × 1000).
struct GexPaneSize {
  float width = 1600;
  float height = 1000;
};
GexPaneSize gex_pane_size(float content_width, float content_height);

struct GexSizeClasses {
  bool compact = false;     // h < 600 or w < 820
  bool narrow = false;      // w < 820 or h < 780: no lane rail
  bool panel_room = false;  // w >= 900 and h >= 420
};
GexSizeClasses gex_size_classes(GexPaneSize size);

// W - 300 from 640 px, W - 24 below, never under 120; 1200 when unknown.
float gex_status_width(float pane_width);

// `sidew` read as a number (270 when missing or unreadable), clamped to 200..520.
float side_width_setting(const PaneParams& params);

enum class GexArrangement : uint8_t { Compact, CompactSettings, ChartOnly, Wide, WideSettings, WideSideCards };

// What the body hands the layout; elements are built by their own parts.
struct GexLayoutParts {
  const PaneParams* params = nullptr;
  std::string_view symbol;
  Lang lang = Lang::en;
  GexPaneSize size;
  bool toolbar_unfolded = false;
  ToolElement chart;
  // The workspace toolbar row (layers toggle, range, live and reset) and the
  // chart toolbar row.
  std::function<ToolElement()> gex_toolbar;
  std::function<ToolElement()> chart_toolbar;
  std::function<std::vector<ToolElement>()> level_pickers;
  std::function<ToolElement()> settings_panel;
  std::function<std::optional<ToolElement>()> side_column;
  // Status line 1 with a level set (built by the body), else the level message.
  std::optional<std::string> level_status;
  std::optional<std::string> level_message;
  std::string bars_caption;
  bool has_candles = false;
  std::optional<ToolElement> alerts;
  std::optional<ToolElement> top_cards;
};

GexArrangement gex_arrangement(const PaneParams& params, GexPaneSize size);
ToolElement gex_workspace_layout(GexLayoutParts parts);

// The six-item toolbar of the wide header.
ToolElement gex_workspace_toolbar(const GexLayoutParts& parts);

// A scrollable of the content (a horizontal bar when asked) and a column of
// the items filling the pane, the two containers every arrangement uses.
ToolElement gex_scrolled(ToolElement content, bool horizontal = false);
ToolElement gex_fill_column(std::vector<ToolElement> items, float spacing);

// The settings panel, scrollable in a 330 px column, beside the main column.
ToolElement gex_settings_beside(ToolElement settings, ToolElement main);

// The side column in a scrollable `sidew` wide, the drag handle, the main column.
ToolElement gex_side_rail(const PaneParams& params, ToolElement side, ToolElement main);

}  // namespace kova::tools::realtime_gex
