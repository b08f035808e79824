#include "native/src/tools/realtime_gex/agent/gex_agent_read.h"

#include "core/agentread/facts.h"
#include "core/greeks/greeks_board.h"
#include "native/src/charts/level_road.h"

namespace kova::tools::realtime_gex {

std::optional<boost::json::value> realtime_gex_agent_read(const ViewCtx& ctx, const LevelsSourceNote& levels_note,
                                                          const OverlayLayersInput& overlay, int64_t now_ms) {
  const charts::LevelRequests lr = charts::level_requests_for_view(ctx, now_ms);
  std::optional<boost::json::value> base;
  if (const auto* show = std::get_if<charts::level_state::Show>(&lr.state)) {
    if (levels_note)
      if (std::optional<boost::json::object> note = levels_note(ctx, show->path)) base = std::move(*note);
  } else {
    const std::string path = agentread::device_greeks_path(ctx.symbol);
    const ModelLookup<GreeksBoard> board = typed_answer<GreeksBoard>(ctx.answers(), path);
    std::optional<std::string> error;
    if (board.failed()) error = board.error.text;
    base = agentread::agent_read_device_greeks("realtime-gex", board.model, error, now_ms);
  }
  return with_overlay_layers(std::move(base), overlay);
}

}  // namespace kova::tools::realtime_gex
