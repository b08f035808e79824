#pragma once
// The Options Charts pane: one underlying's option chain folded by strike
// (volume by side, a volume-weighted sentiment, average greeks and three
// gamma exposures), drawn as line charts over strike. The chain comes from
// the shared option-chain loader; the folding and the chart series are plain
// functions the view calls every frame.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/fwd.hpp>

#include "native/src/charts/option_chain.h"
#include "native/src/tool/entry_tool.h"

namespace kova::tools::detailed_options {

// The chain read, then the two device greeks reads that go with it.
std::vector<ReadRequest> chain_tool_reads(const ReadParams& params);

// A chain answer becomes the shared chain model, registered with the live
// refresh; any other path is an internal error.
ParsedAnswer detailed_options_parse(std::string_view path, const boost::json::value& body);

// One strike of the folded chain. Sides: 0 calls, 1 puts.
struct StrikeBin {
  double strike = 0;
  double bought[2] = {0, 0};
  double sold[2] = {0, 0};
  double volume[2] = {0, 0};
  double weighted_sentiment[2] = {0, 0};
  double bullish = 0, bearish = 0, neutral = 0;
  double count = 0;
  double side_count[2] = {0, 0};
  double delta = 0, gamma = 0, theta = 0, vega = 0, lambda = 0;
  double side_delta[2] = {0, 0}, side_gamma[2] = {0, 0}, side_lambda[2] = {0, 0};
  double spot_gamma = 0, gamma_exposure = 0, kova_gamma = 0;
  double side_spot_gamma[2] = {0, 0}, side_gamma_exposure[2] = {0, 0}, side_kova_gamma[2] = {0, 0};
};

// The row filters of the pane: expiry ("all" or one), side ("C", "P", else
// both), moneyness ("ITM", "ATM", "OTM", else any) and the bid/ask volumes
// used ("5min" the last five minutes, else accumulated).
struct StrikeFilter {
  std::string expiry = "all";
  std::string side = "all";
  std::string money = "all";
  bool five_minutes = false;
};
StrikeFilter strike_filter(const PaneParams& params, const std::vector<std::string>& expiries);

// The rows that pass, folded by strike, ascending.
std::vector<StrikeBin> fold_strikes(const std::vector<OptionChainRow>& rows, const StrikeFilter& filter);

// The raw and the delta-adjusted sentiment of one row's split, each in
// [-1, 1]: bought calls and sold puts read bullish.
struct RowSentiment {
  double raw = 0, adjusted = 0;
};
RowSentiment row_sentiment(bool is_call, double bid, double ask, double delta);

struct ChartLine {
  std::string name;
  ui::Color colour;
  std::vector<std::pair<double, double>> points;  // (strike, value)
};
struct StrikeChart {
  std::string title;
  std::vector<ChartLine> lines;
};
// The charts of the `chart` choice over the bins; `spot` is the chain's
// price (100 when not above 0 for the spot-gamma index).
std::vector<StrikeChart> strike_charts(std::string_view chart, const std::vector<StrikeBin>& bins, double spot);

std::unique_ptr<Tool> make(const ToolEntry& entry);
ToolElement detailed_options_view(const ViewCtx& ctx);

}  // namespace kova::tools::detailed_options
