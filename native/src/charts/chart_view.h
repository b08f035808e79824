#pragma once
// A navigable chart's zoom, pan and price scale as kept in the pane
// parameters zspan, zto, pscale and pfit, and the two toolbar buttons that
// bring a chart back to its live edge or to its default view.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/src/chartnav/chartnav.h"
#include "native/src/tool/tool.h"

namespace kova::charts {

using ChartView = chartnav::ChartNav;

// zspan clamped to 8..3000 (absent when not a finite number); zto a decimal
// integer of at least 1; pscale "lo:hi" with finite lo below hi; pfit exactly
// "levels". A value that does not parse is absent, never an error.
ChartView chart_view_params(const PaneParams& params);

// A chip of an 11 px label: amber and outlined amber when on, pale and
// outlined grey when off; inert without a message.
ToolElement toggle_chip(std::string_view label, std::optional<PaneMsg> on_press, bool on);

// "⇥ Live" (pressable only while parked: drops zto, keeps the zoom) and
// "Reset view" (drops zspan, zto and pscale; pfit stays).
std::vector<ToolElement> chart_live_reset_buttons(const PaneParams& params, bool arabic);

}  // namespace kova::charts
