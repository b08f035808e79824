#include "native/src/tools/realtime_gex/reads/gex_toolbars.h"

#include "native/src/charts/chart_view.h"
#include "native/src/shell/pane_view_kit.h"
#include "native/src/tools/realtime_gex/reads/read_paths.h"
#include "native/src/ui/param_widgets.h"

namespace kova::tools::realtime_gex {

namespace {

ui::SetParamFn<PaneMsg> gex_toolbar_set_param() {
  return [](std::string k, std::string v) { return PaneMsg{PaneMsg::SetParam{std::move(k), std::move(v)}}; };
}

std::string gex_toolbar_pick(bool ar, std::string_view en, std::string_view arabic) {
  return std::string(ar ? arabic : en);
}

}  // namespace

std::vector<std::string> gex_timeframe_options(std::string_view symbol) {
  std::vector<std::string> out{"1m", "5m", "15m", "1h"};
  if (!gex_non_option_member(symbol)) out.emplace_back("D");
  return out;
}

std::string_view gex_settings_toggle_value(const PaneParams& params) {
  return pane_view::param_text(params, "settings") == "on" ? "off" : "on";
}

ToolElement gex_view_toolbar(const ViewCtx& ctx) {
  const bool ar = ctx.lang == Lang::ar;
  const PaneParams empty;
  const PaneParams& params = ctx.params ? *ctx.params : empty;
  std::vector<ToolElement> items;
  std::vector<ui::ValueLabel> tf;
  for (const std::string& v : gex_timeframe_options(ctx.symbol)) tf.push_back({v, v});
  items.push_back(ui::param_choice_buttons<PaneMsg>(params, "tf", "5m", tf, gex_toolbar_set_param()));
  for (ToolElement& e : charts::chart_live_reset_buttons(params, ar)) items.push_back(std::move(e));
  items.push_back(ui::param_choice_buttons<PaneMsg>(
      params, "pfit", "",
      {{"", gex_toolbar_pick(ar, "Fit candles", "\u0645\u0644\u0627\u0621\u0645\u0629 \u0627\u0644\u0634\u0645\u0648\u0639")},
       {"levels", gex_toolbar_pick(ar, "Fit levels", "\u0645\u0644\u0627\u0621\u0645\u0629 \u0627\u0644\u0645\u0633\u062a\u0648\u064a\u0627\u062a")}},
      gex_toolbar_set_param()));
  items.push_back(ui::param_choice_buttons<PaneMsg>(
      params, "chartonly", "off",
      {{"off", gex_toolbar_pick(ar, "Chart + panels", "\u0627\u0644\u0631\u0633\u0645 \u0648\u0627\u0644\u0644\u0648\u062d\u0627\u062a")},
       {"on", gex_toolbar_pick(ar, "Chart only", "\u0627\u0644\u0631\u0633\u0645 \u0641\u0642\u0637")}},
      gex_toolbar_set_param()));
  const std::string_view next = gex_settings_toggle_value(params);
  items.push_back(charts::toggle_chip(
      ar ? "\u2699 \u0627\u0644\u0625\u0639\u062f\u0627\u062f\u0627\u062a" : "\u2699 Settings",
      PaneMsg{PaneMsg::SetParam{"settings", std::string(next)}}, next == "off"));
  return ui::pane_toolbar<PaneMsg>(std::move(items), ui::PaneSlot{ctx.content_width, ctx.toolbar_unfolded},
                                   gex_toolbar_set_param());
}

ToolElement gex_layers_row(const PaneParams& params, bool arabic) {
  const std::string_view next = gex_settings_toggle_value(params);
  const bool open = next == "off";
  const std::string label = open ? (arabic ? "\u2715 \u0627\u0644\u0637\u0628\u0642\u0627\u062a" : "\u2715 layers")
                                 : (arabic ? "\u2699 \u0627\u0644\u0637\u0628\u0642\u0627\u062a" : "\u2699 layers");
  ui::Row<PaneMsg> row;
  row.spacing(6).align(ui::Alignment::Center);
  ui::Button<PaneMsg> layers{ToolElement(ui::label_text<PaneMsg>(label, 11, ui::param_colors::kWhite))};
  layers.padding(ui::Padding(2, 8)).on_press(PaneMsg{PaneMsg::SetParam{"settings", std::string(next)}});
  row.push(std::move(layers));
  row.push(ui::param_choice_buttons<PaneMsg>(params, "range", "0dte",
                                             {{"0dte", "0D"}, {"week", gex_toolbar_pick(arabic, "Wk", "\u0623\u0633\u0628\u0648\u0639")}},
                                             gex_toolbar_set_param()));
  for (ToolElement& e : charts::chart_live_reset_buttons(params, arabic)) row.push(std::move(e));
  return row;
}

}  // namespace kova::tools::realtime_gex
