#include "native/src/tools/realtime_gex/body/gex_view.h"

#include "core/greeks/strike_flow.h"
#include "core/time/market_calendar.h"
#include "native/src/charts/chart_sources.h"
#include "native/src/charts/level_road.h"
#include "native/src/shell/pane_view_kit.h"
#include "native/src/tools/realtime_gex/body/gex_body.h"
#include "native/src/tools/realtime_gex/cards/big_flow.h"
#include "native/src/tools/realtime_gex/lanes/lane_text.h"
#include "native/src/tools/realtime_gex/panels/net_drift_panel.h"
#include "native/src/tools/realtime_gex/reads/gex_reads.h"
#include "native/src/tools/realtime_gex/view/gex_own_view.h"

namespace kova::tools::realtime_gex {

namespace {

charts::LevelState gex_level_state(const ViewCtx& ctx, int64_t now_ms) {
  return charts::level_requests_for_view(ctx, now_ms).state;
}

std::string_view flow_side_word(FlowSide side) {
  switch (side) {
    case FlowSide::Ask: return "Ask";
    case FlowSide::Bid: return "Bid";
    case FlowSide::Mix: return "Mix";
    default: return "Mid";
  }
}

}  // namespace

ToolElement realtime_gex_view(const ViewCtx& ctx, GexStores& stores) {
  const charts::LevelState state = gex_level_state(ctx, charts::chart_now_ms(ctx.chart_sources));
  if (std::holds_alternative<charts::level_state::OwnChain>(state)) return gex_own_chain_view(ctx, stores);
  return gex_workspace_body(ctx, state, stores);
}

OverlayLayersInput gex_overlay_layers_input(const ViewCtx& ctx, GexStores& stores) {
  const PaneParams& params = pane_view::view_params(ctx);
  const GexFrameCommon c = gex_frame_common(ctx, stores);
  OverlayLayersInput in;
  in.lanes = c.lanes;
  in.events_setting = pane_view::param_text(params, "events");

  const charts::LevelState state = gex_level_state(ctx, c.clocks.now_ms);
  const GexChartProgram program = std::holds_alternative<charts::level_state::OwnChain>(state)
                                      ? gex_own_chain_model(ctx, c).program
                                      : gex_body_model(ctx, state, c).program;
  for (const StrikeLane& lane : program.lane_cards) {
    OverlayLaneCard card{lane.title, lane.subtitle, net_flow_header(lane), lane.note, lane.gross, {}};
    for (const StrikeLaneRow& r : lane.rows) card.rows.push_back({r.strike, r.calls, r.puts});
    in.cards.push_back(std::move(card));
  }
  in.marks_drawn = program.event_marks.size();
  in.next_event = c.next_event;
  in.followed_labels = c.followed_labels;

  if (c.option_member) {
    in.big_flow_expiry = c.range_expiry;
    if (const std::optional<ReadRequest> read = strike_flow_read(ctx.symbol, c.range_expiry, c.clocks))
      if (const StrikeFlowRaw* flow = ready_answer<StrikeFlowRaw>(ctx, read->path))
        for (const BigFlowRow& r : big_flow_rows(*flow, 5))
          in.big_flows.push_back({r.strike, r.is_call, r.premium, r.contracts, r.prints,
                                  std::string(flow_side_word(r.side))});
    if (const std::optional<std::vector<DriftPoint>> series =
            net_drift_session_series(ctx, ctx.symbol, c.clocks.tape_day);
        series && !series->empty())
      in.net_drift = OverlayNetDrift{series->back().calls, series->back().puts,
                                     c.clocks.tape_day ? std::optional<std::string>(day_text(*c.clocks.tape_day))
                                                       : std::nullopt};
  }
  return in;
}

}  // namespace kova::tools::realtime_gex
