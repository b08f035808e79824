#include "native/src/tools/realtime_gex/body/gex_layout.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/text/setting_text.h"
#include "native/src/shell/pane_view_kit.h"
#include "native/src/shell/text_widgets.h"
#include "native/src/tools/realtime_gex/cards/chart_controls.h"
#include "native/src/tools/realtime_gex/chart/chart_canvas.h"
#include "native/src/tools/realtime_gex/settings/gex_settings.h"
#include "native/src/ui/param_widgets.h"
#include "toolkit/controls/scrollable.h"
#include "toolkit/text/text_functions.h"

namespace kova::tools::realtime_gex {

namespace {

constexpr ui::Color kLevelNoticeOrange = ui::Color::rgb8(255, 152, 0);

ToolElement status_text(std::string_view text, float width, ui::Color colour) {
  return bidi_text<PaneMsg>(ui::ellipsize_to_width(text, width, 10))
      .size(10)
      .color(colour)
      .wrapping(ui::Wrapping::None);
}

ui::SetParamFn<PaneMsg> set_param_fn() {
  return [](std::string key, std::string value) {
    return PaneMsg{PaneMsg::SetParam{std::move(key), std::move(value)}};
  };
}

}  // namespace

// Scroll bar and scroller 10 px wide.
ToolElement gex_scrolled(ToolElement content, bool horizontal) {
  ui::Scrollable<PaneMsg> s(std::move(content));
  if (horizontal) s.direction(ui::ScrollDirection::horizontal_bar());
  return s;
}

ToolElement gex_fill_column(std::vector<ToolElement> items, float spacing) {
  ui::Column<PaneMsg> col;
  for (ToolElement& e : items) col.push(std::move(e));
  col.spacing(spacing).width(ui::Length::fill()).height(ui::Length::fill());
  return col;
}

GexPaneSize gex_pane_size(float content_width, float content_height) {
  const bool known = std::isfinite(content_width) && std::isfinite(content_height) && content_width >= 0 &&
                     content_height >= 0 && content_width < 1e8 && content_height < 1e8;
  return known ? GexPaneSize{content_width, content_height} : GexPaneSize{};
}

GexSizeClasses gex_size_classes(GexPaneSize s) {
  return {s.height < 600 || s.width < 820, s.width < 820 || s.height < 780, s.width >= 900 && s.height >= 420};
}

float gex_status_width(float w) {
  if (!std::isfinite(w) || w >= 1e8) return 1200;
  return std::max(120.0f, w >= 640 ? w - 300 : w - 24);
}

float side_width_setting(const PaneParams& params) { return side_divider_for(params).value; }

GexArrangement gex_arrangement(const PaneParams& params, GexPaneSize size) {
  const GexSizeClasses c = gex_size_classes(size);
  const bool settings = pane_view::param_text(params, "settings") == "on";
  if (pane_view::param_text(params, "chartonly") == "on") return GexArrangement::ChartOnly;
  if (c.compact) return settings ? GexArrangement::CompactSettings : GexArrangement::Compact;
  const auto panels = params.find("panels");
  const bool panels_on = panels == params.end() || panels->second == "on";
  if (!panels_on || !c.panel_room) return GexArrangement::Wide;
  return settings ? GexArrangement::WideSettings : GexArrangement::WideSideCards;
}

ToolElement gex_workspace_toolbar(const GexLayoutParts& parts) {
  const PaneParams& params = *parts.params;
  const bool ar = parts.lang == Lang::ar;
  const ui::SetParamFn<PaneMsg> set = set_param_fn();
  const ui::PaneSlot slot{parts.size.width, parts.toolbar_unfolded};
  std::vector<ToolElement> items;
  items.push_back(ui::pane_toolbar<PaneMsg>(parts.level_pickers ? parts.level_pickers() : std::vector<ToolElement>{},
                                            slot, set));
  items.push_back(ui::param_choice_buttons<PaneMsg>(
      params, "profile", "on",
      {{"on", ar ? "الملف ظاهر" : "Profile on"}, {"off", ar ? "الملف مخفي" : "Profile off"}}, set));
  items.push_back(ui::param_choice_buttons<PaneMsg>(
      params, "panels", "on",
      {{"on", ar ? "اللوحات ظاهرة" : "Panels on"}, {"off", ar ? "اللوحات مخفية" : "Panels off"}}, set));
  items.push_back(ui::param_choice_buttons<PaneMsg>(
      params, "dual", "off",
      {{"off", ar ? "سعر واحد" : "One price"}, {"on", ar ? "سعران على التسمية" : "Dual price labels"}}, set));
  items.push_back(gex_rail_toggle(params));
  items.push_back(open_live_chart_button(parts.symbol, pane_view::param_text(params, "lmode"), parts.lang));
  return ui::pane_toolbar<PaneMsg>(std::move(items), slot, set);
}

ToolElement gex_side_rail(const PaneParams& params, ToolElement side, ToolElement main) {
  const float width = side_width_setting(params);
  ui::Row<PaneMsg> row;
  row.push(ui::Container<PaneMsg>(gex_scrolled(std::move(side)))
               .id("gex-side-cards")
               .width(ui::Length::fixed(width))
               .height(ui::Length::fill()));
  row.push(ui::Canvas<PaneMsg, SideDividerCanvas>(side_divider_for(params))
               .width(ui::Length::fixed(8))
               .height(ui::Length::fill()));
  row.push(std::move(main));
  row.spacing(2).width(ui::Length::fill()).height(ui::Length::fill());
  return row;
}

ToolElement gex_settings_beside(ToolElement settings, ToolElement main) {
  ui::Row<PaneMsg> row;
  row.push(ui::Container<PaneMsg>(gex_scrolled(std::move(settings)))
               .id("gex-settings")
               .width(ui::Length::fixed(330))
               .height(ui::Length::fill()));
  row.push(std::move(main));
  row.spacing(8).width(ui::Length::fill()).height(ui::Length::fill());
  return row;
}

ToolElement gex_workspace_layout(GexLayoutParts parts) {
  static const PaneParams kNone;
  if (!parts.params) parts.params = &kNone;
  const PaneParams& params = *parts.params;
  const GexSizeClasses classes = gex_size_classes(parts.size);
  const GexArrangement arrangement = gex_arrangement(params, parts.size);
  const float status_width = gex_status_width(parts.size.width);
  const ui::Color amber = shell_colors::kAmber;

  if (arrangement == GexArrangement::CompactSettings) {
    std::vector<ToolElement> items;
    items.push_back(parts.gex_toolbar());
    items.push_back(gex_scrolled(parts.settings_panel()));
    return gex_fill_column(std::move(items), 6);
  }
  if (arrangement == GexArrangement::Compact) {
    std::vector<ToolElement> items;
    items.push_back(parts.gex_toolbar());
    if (!parts.level_status && parts.level_message)
      items.push_back(status_text(*parts.level_message, status_width, kLevelNoticeOrange));
    if (!parts.has_candles) items.push_back(status_text(parts.bars_caption, status_width, amber));
    if (parts.alerts) items.push_back(std::move(*parts.alerts));
    items.push_back(std::move(parts.chart));
    if (parts.top_cards) items.push_back(std::move(*parts.top_cards));
    return gex_fill_column(std::move(items), 4);
  }

  std::vector<ToolElement> header;
  header.push_back(gex_workspace_toolbar(parts));
  header.push_back(parts.chart_toolbar());
  if (pane_view::param_text(params, "rail") != "off" && !classes.narrow && arrangement != GexArrangement::ChartOnly)
    header.push_back(gex_scrolled(gex_lanes_settings(params, parts.lang), true));
  ui::Column<PaneMsg> wide_header;
  for (ToolElement& e : header) wide_header.push(std::move(e));
  wide_header.spacing(6).width(ui::Length::fill());

  std::vector<ToolElement> main;
  main.push_back(std::move(wide_header));
  if (arrangement == GexArrangement::ChartOnly) {
    main.push_back(std::move(parts.chart));
    return gex_fill_column(std::move(main), 6);
  }
  if (parts.level_status) {
    main.push_back(status_text(*parts.level_status, status_width, amber));
  } else if (parts.level_message) {
    main.push_back(status_text(*parts.level_message, status_width, kLevelNoticeOrange));
  } else {
    main.push_back(bidi_text<PaneMsg>("").size(10));
  }
  main.push_back(status_text(parts.bars_caption, status_width, parts.has_candles ? shell_colors::kMuted : amber));
  if (parts.alerts) main.push_back(std::move(*parts.alerts));
  main.push_back(std::move(parts.chart));
  if (parts.top_cards) main.push_back(std::move(*parts.top_cards));
  ToolElement main_column = gex_fill_column(std::move(main), 6);

  if (arrangement == GexArrangement::WideSettings) {
    return gex_settings_beside(parts.settings_panel(), std::move(main_column));
  }
  if (arrangement == GexArrangement::WideSideCards && parts.side_column)
    if (std::optional<ToolElement> side = parts.side_column())
      return gex_side_rail(params, std::move(*side), std::move(main_column));
  return main_column;
}

}  // namespace kova::tools::realtime_gex
