#include "native/src/tools/market_climate/market_climate.h"

#include <boost/json/value.hpp>

namespace kova::tools::market_climate {

namespace {

class MarketClimateTool final : public EntryTool {
 public:
  using EntryTool::EntryTool;
  std::vector<ReadRequest> reads(const ReadParams&) const override {
    return {ReadRequest{std::string(kClimatePath), kRefreshSecs}};
  }
  ParsedAnswer parse_answer(const ReadRequest&, const boost::json::value& body) const override {
    return PaneModel::make(news::read_climate(body));
  }
  ToolElement view(const ViewCtx& ctx) const override { return market_climate::view(ctx); }
};

}  // namespace

std::unique_ptr<Tool> make(const ToolEntry& entry) {
  return std::make_unique<MarketClimateTool>(entry);
}

}  // namespace kova::tools::market_climate
