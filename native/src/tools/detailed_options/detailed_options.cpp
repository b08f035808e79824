#include "native/src/tools/detailed_options/detailed_options.h"

#include <algorithm>
#include <cmath>

#include <boost/json/value.hpp>

#include "native/src/shell/pane_view_kit.h"
#include "native/src/tools/not_available/entry_rules.h"

namespace kova::tools::detailed_options {

namespace detailed_detail {

using namespace pane_view;

double average(double sum, double count) { return count > 0 ? sum / count : 0; }

}  // namespace detailed_detail

std::vector<ReadRequest> chain_tool_reads(const ReadParams& params) {
  std::vector<ReadRequest> out;
  const std::optional<ReadRequest> chain = charts::chain_read_path(params);
  if (!chain) return out;
  out.push_back(*chain);
  for (ReadRequest& r : charts::vsg_greeks_reads(params)) out.push_back(std::move(r));
  return out;
}

ParsedAnswer detailed_options_parse(std::string_view path, const boost::json::value& body) {
  if (!path.starts_with("/api/accumulated-data?") && !path.starts_with("/api/zqf2/accumulated-data?"))
    return read_error(std::string(kMakesNoRequest));
  return charts::chain_answer_model(path, body, "detailed-options");
}

StrikeFilter strike_filter(const PaneParams& params, const std::vector<std::string>& expiries) {
  namespace d = detailed_detail;
  StrikeFilter f;
  f.expiry = charts::vsg_expiry_param(params, expiries);
  const std::string_view side = d::param_text(params, "side");
  if (side == "C" || side == "P") f.side = std::string(side);
  const std::string_view money = d::param_text(params, "money");
  if (money == "ITM" || money == "ATM" || money == "OTM") f.money = std::string(money);
  f.five_minutes = d::param_text(params, "mode") == "5min";
  return f;
}

RowSentiment row_sentiment(bool is_call, double bid, double ask, double delta) {
  const double total = bid + ask;
  if (!(total > 0)) {
    const double d = std::clamp(delta, -1.0, 1.0);
    return {d, d};
  }
  const double share = bid / total;
  double raw = is_call ? (0.5 - share) * 2 : (share - 0.5) * 2;
  double adjusted = raw;
  if (is_call) {
    if (delta > 0.5) adjusted += 0.2;
    else if (delta < 0.2) adjusted -= 0.2;
  } else {
    if (delta > -0.2) adjusted -= 0.2;
    else if (delta < -0.5) adjusted += 0.2;
  }
  return {std::clamp(raw, -1.0, 1.0), std::clamp(adjusted, -1.0, 1.0)};
}

std::vector<StrikeBin> fold_strikes(const std::vector<OptionChainRow>& rows, const StrikeFilter& f) {
  std::vector<StrikeBin> bins;
  for (const OptionChainRow& r : rows) {
    if (f.expiry != "all" && r.expiry != f.expiry) continue;
    if (f.side == "C" && !r.is_call) continue;
    if (f.side == "P" && r.is_call) continue;
    if (f.money != "all" && r.moneyness != f.money) continue;
    auto it = std::lower_bound(bins.begin(), bins.end(), r.strike,
                               [](const StrikeBin& b, double k) { return b.strike < k; });
    if (it == bins.end() || it->strike != r.strike) {
      StrikeBin fresh;
      fresh.strike = r.strike;
      it = bins.insert(it, fresh);
    }
    StrikeBin& b = *it;
    const int s = r.is_call ? 0 : 1;
    double bid = f.five_minutes ? r.bid_volume : r.bid_volume_acc;
    double ask = f.five_minutes ? r.ask_volume : r.ask_volume_acc;
    if (bid == 0 && ask == 0 && r.volume > 0) {
      bid = std::floor(r.volume / 2);
      ask = r.volume - bid;
    }
    const double total = bid + ask;
    const double weight = total != 0 ? total : r.volume;
    if (weight > 0) {
      const RowSentiment st = row_sentiment(r.is_call, bid, ask, r.delta);
      b.weighted_sentiment[s] += st.adjusted * weight;
      if (st.raw > 0.05) b.bullish += st.raw * weight;
      else if (st.raw < -0.05) b.bearish += -st.raw * weight;
      else b.neutral += weight;
    }
    b.count += 1;
    b.side_count[s] += 1;
    b.bought[s] += ask;
    b.sold[s] += bid;
    b.volume[s] += weight;
    const double lambda = r.lambda != 0 ? r.lambda : r.spot > 0 && r.mid > 0 ? r.delta * r.spot / r.mid : 0;
    b.delta += r.delta;
    b.gamma += r.gamma;
    b.theta += r.theta;
    b.vega += r.vega;
    b.lambda += lambda;
    b.side_delta[s] += r.delta;
    b.side_gamma[s] += r.gamma;
    b.side_lambda[s] += lambda;
    b.spot_gamma += r.exposure_oi_1pct;
    b.gamma_exposure += r.exposure_oi;
    b.kova_gamma += r.exposure_delta_1pct;
    b.side_spot_gamma[s] += r.exposure_oi_1pct;
    b.side_gamma_exposure[s] += r.exposure_oi;
    b.side_kova_gamma[s] += r.exposure_delta_1pct;
  }
  return bins;
}

std::vector<StrikeChart> strike_charts(std::string_view chart, const std::vector<StrikeBin>& bins, double spot) {
  namespace d = detailed_detail;
  using Value = double (*)(const StrikeBin&);
  const auto line = [&](std::string name, ui::Color colour, auto value) {
    ChartLine l{std::move(name), colour, {}};
    l.points.reserve(bins.size());
    for (const StrikeBin& b : bins) l.points.emplace_back(b.strike, value(b));
    return l;
  };
  const auto averages = [&](std::string title, Value total, Value call, Value put) {
    return StrikeChart{std::move(title),
                       {line("All", d::kSoft, total), line("Calls", d::kTeal, call), line("Puts", d::kRed, put)}};
  };
  if (chart == "sentiment") {
    return {StrikeChart{"Bullish / bearish volume",
                        {line("Bullish", d::kTeal, [](const StrikeBin& b) { return b.bullish; }),
                         line("Bearish", d::kRed, [](const StrikeBin& b) { return b.bearish; })}},
            StrikeChart{"Sentiment ratio (−1 … +1)",
                        {line("Ratio", d::kSoft,
                              [](const StrikeBin& b) {
                                const double all = b.bullish + b.bearish + b.neutral;
                                return all != 0 ? (b.bullish - b.bearish) / all : 0.0;
                              }),
                         line("Calls", d::kTeal, [](const StrikeBin& b) { return d::average(b.weighted_sentiment[0], b.volume[0]); }),
                         line("Puts", d::kRed,
                              [](const StrikeBin& b) { return d::average(b.weighted_sentiment[1], b.volume[1]); })}}};
  }
  if (chart == "delta")
    return {averages(
        "Delta (average per strike)", [](const StrikeBin& b) { return d::average(b.delta, b.count); },
        [](const StrikeBin& b) { return d::average(b.side_delta[0], b.side_count[0]); },
        [](const StrikeBin& b) { return d::average(b.side_delta[1], b.side_count[1]); })};
  if (chart == "gamma")
    return {averages(
        "Gamma (average per strike)", [](const StrikeBin& b) { return d::average(b.gamma, b.count); },
        [](const StrikeBin& b) { return d::average(b.side_gamma[0], b.side_count[0]); },
        [](const StrikeBin& b) { return d::average(b.side_gamma[1], b.side_count[1]); })};
  if (chart == "lambda")
    return {averages(
        "Lambda (average per strike)", [](const StrikeBin& b) { return d::average(b.lambda, b.count); },
        [](const StrikeBin& b) { return d::average(b.side_lambda[0], b.side_count[0]); },
        [](const StrikeBin& b) { return d::average(b.side_lambda[1], b.side_count[1]); })};
  if (chart == "theta")
    return {StrikeChart{"Theta (average per strike)",
                        {line("Theta", d::kAmber, [](const StrikeBin& b) { return d::average(b.theta, b.count); })}}};
  if (chart == "vega")
    return {StrikeChart{"Vega (average per strike)",
                        {line("Vega", d::kBlue, [](const StrikeBin& b) { return d::average(b.vega, b.count); })}}};
  if (chart == "spotGamma") {
    const double s = spot > 0 ? spot : 100;
    const double scale = 0.0945 * s * s;
    return {StrikeChart{"Spot gamma (index)",
                        {line("Spot gamma", d::kBlue, [scale](const StrikeBin& b) { return b.spot_gamma / scale; })}},
            StrikeChart{"Call / put spot gamma (index)",
                        {line("Calls", d::kTeal, [scale](const StrikeBin& b) { return b.side_spot_gamma[0] / scale; }),
                         line("Puts", d::kRed, [scale](const StrikeBin& b) { return b.side_spot_gamma[1] / scale; })}},
            StrikeChart{"Gamma exposure",
                        {line("GEX", d::kBlue, [](const StrikeBin& b) { return b.gamma_exposure; }),
                         line("Calls", d::kTeal, [](const StrikeBin& b) { return b.side_gamma_exposure[0]; }),
                         line("Puts", d::kRed, [](const StrikeBin& b) { return b.side_gamma_exposure[1]; })}}};
  }
  if (chart == "kovaGamma")
    return {StrikeChart{"KOVA gamma (total)", {line("KOVA gamma", d::kBlue, [](const StrikeBin& b) { return b.kova_gamma; })}},
            StrikeChart{"Call / put KOVA gamma",
                        {line("Calls", d::kTeal, [](const StrikeBin& b) { return b.side_kova_gamma[0]; }),
                         line("Puts", d::kRed, [](const StrikeBin& b) { return b.side_kova_gamma[1]; })}}};
  // "volume", the default, and any unknown choice.
  return {StrikeChart{"Volume by side",
                      {line("Buy calls", d::kTeal, [](const StrikeBin& b) { return b.bought[0]; }),
                       line("Sell calls", d::kBlue, [](const StrikeBin& b) { return b.sold[0]; }),
                       line("Buy puts", d::kRed, [](const StrikeBin& b) { return b.bought[1]; }),
                       line("Sell puts", d::kAmber, [](const StrikeBin& b) { return b.sold[1]; })}},
          StrikeChart{"Sentiment (volume-weighted)",
                      {line("Net", d::kSoft,
                            [](const StrikeBin& b) { return b.weighted_sentiment[0] + b.weighted_sentiment[1]; }),
                       line("Calls", d::kTeal, [](const StrikeBin& b) { return b.weighted_sentiment[0]; }),
                       line("Puts", d::kRed, [](const StrikeBin& b) { return b.weighted_sentiment[1]; })}}};
}

namespace {

class DetailedOptionsTool final : public EntryTool {
 public:
  using EntryTool::EntryTool;
  bool edge_to_edge(const ReadParams&) const override { return false; }
  std::vector<ReadRequest> reads(const ReadParams& params) const override { return chain_tool_reads(params); }
  std::vector<ReadRequest> reads_with_answers(const ReadParams& params, const Answers&) const override {
    return chain_tool_reads(params);
  }
  bool is_write_path(std::string_view) const override { return false; }
  // The Stable chain strip's expiry and strike choice sets this pane's range
  // and strike count, as it does for the other chain panes.
  bool follows_chain() const override { return true; }
  ParamPairs chain_params(const ChainChoice& choice) const override {
    return not_available::entry_chain_params(id(), choice);
  }
  ParsedAnswer parse_answer(const ReadRequest& request, const boost::json::value& body) const override {
    return detailed_options_parse(request.path, body);
  }
  ToolElement view(const ViewCtx& ctx) const override { return detailed_options_view(ctx); }
};

}  // namespace

std::unique_ptr<Tool> make(const ToolEntry& entry) { return std::make_unique<DetailedOptionsTool>(entry); }

}  // namespace kova::tools::detailed_options
