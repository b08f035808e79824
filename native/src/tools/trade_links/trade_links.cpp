#include "native/src/tools/trade_links/trade_links.h"

#include <boost/json/value.hpp>

namespace kova::tools::trade_links {

namespace {

class TradeLinksTool final : public EntryTool {
 public:
  using EntryTool::EntryTool;
  std::vector<ReadRequest> reads(const ReadParams&) const override {
    return {ReadRequest{std::string(kConnectorsPath), kRefreshSecs}};
  }
  ParsedAnswer parse_answer(const ReadRequest&, const boost::json::value& body) const override {
    Result<TradeLinksModel> parsed = parse_execution_links(body);
    if (!parsed) return std::move(parsed.error());
    return PaneModel::make(std::move(*parsed));
  }
  ToolElement view(const ViewCtx& ctx) const override { return trade_links::view(ctx); }
  std::optional<boost::json::value> agent_read(const ViewCtx& ctx) const override {
    return agent_summary(ctx);
  }
};

}  // namespace

std::unique_ptr<Tool> make(const ToolEntry& entry) {
  return std::make_unique<TradeLinksTool>(entry);
}

}  // namespace kova::tools::trade_links
