#include "native/src/tools/realtime_gex/tool.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>

#include "core/follow/follows.h"
#include "core/text/outside_text.h"
#include "native/src/charts/chart_sources.h"
#include "native/src/tools/gamma_levels/levels_table.h"
#include "native/src/tools/realtime_gex/agent/gex_agent_read.h"
#include "native/src/tools/realtime_gex/body/gex_stores.h"
#include "native/src/tools/realtime_gex/body/gex_view.h"
#include "native/src/tools/realtime_gex/answers/live_chain.h"
#include "native/src/tools/realtime_gex/answers/parse_answer.h"
#include "native/src/tools/realtime_gex/model/gex_chain.h"
#include "native/src/tools/realtime_gex/reads/gex_reads.h"

namespace kova::tools::realtime_gex {

std::vector<LiveFeedRequest> realtime_gex_live_feeds(const ReadParams& params, const Answers& answers) {
  if (!read_path_symbol_ok(params.symbol) ||
      !gex_own_chain_reads(params, answers, charts::chart_now_ms(params.chart_sources)))
    return {};
  const ReadRequest read = gex_live_chain_request(params.symbol);
  boost::json::array symbols;
  for (const std::string& root : gex_chain_roots(params.symbol)) symbols.emplace_back(root);
  boost::json::object args;
  args["symbols"] = std::move(symbols);
  args["scope"] = "chain";
  return {LiveFeedRequest{read.path, read.refresh_secs, "zqf", boost::json::serialize(args)}};
}

namespace {

class RealtimeGexTool final : public EntryTool {
 public:
  using EntryTool::EntryTool;
  std::vector<ReadRequest> reads(const ReadParams& params) const override {
    return realtime_gex_reads(params, gex_clocks(params));
  }
  std::vector<ReadRequest> reads_with_answers(const ReadParams& params, const Answers& answers) const override {
    return realtime_gex_reads_with_answers(params, answers, gex_clocks(params));
  }
  std::vector<ReadRequest> extra_reads(const ReadParams& params, const Answers& answers) const override {
    return realtime_gex_extra_reads(params, answers);
  }
  bool is_write_path(std::string_view path) const override { return follow::is_follow_write_path(path); }
  ParsedAnswer parse_answer(const ReadRequest& request, const boost::json::value& body) const override {
    return realtime_gex_parse_answer(request.path, body);
  }
  std::vector<LiveFeedRequest> live_feeds(const ReadParams& params, const Answers& answers) const override {
    return realtime_gex_live_feeds(params, answers);
  }
  std::optional<PaneModel> apply_frame(const ReadRequest& request, const PaneModel& model,
                                       std::span<const std::shared_ptr<const LiveFrame>> frames) const override {
    return realtime_gex_apply_frames(request.path, model, frames);
  }
  ToolElement view(const ViewCtx& ctx) const override { return realtime_gex_view(ctx, *stores_); }
  std::optional<boost::json::value> agent_read(const ViewCtx& ctx) const override {
    return realtime_gex_agent_read(ctx, gamma_levels::levels_source_note, gex_overlay_layers_input(ctx, *stores_),
                                   ctx.wall_s() * 1000);
  }

 private:
  // The panes' alert state and marker memory (locked inside; views are const).
  std::unique_ptr<GexStores> stores_ = std::make_unique<GexStores>();
};

}  // namespace

std::unique_ptr<Tool> make(const ToolEntry& entry) { return std::make_unique<RealtimeGexTool>(entry); }

}  // namespace kova::tools::realtime_gex
