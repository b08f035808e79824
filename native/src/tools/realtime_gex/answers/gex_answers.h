#pragma once
// The answer models of the GEX workspace and the readers that make them from
// the platform's JSON answers. Every model is immutable once made; readers
// never fail on a shape they do not expect (missing keys and wrong kinds give
// empty lists or absent values), except where a failure text is stated.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/value.hpp>

#include "native/src/charts/answer_lists.h"

namespace kova::tools::realtime_gex {

// A finite JSON number, or a text that reads as a finite number.
std::optional<double> gex_field_number(const boost::json::value& object, std::string_view key);

struct PriceBar {
  int64_t time = 0;  // epoch seconds
  double open = 0, high = 0, low = 0, close = 0;
  friend bool operator==(const PriceBar&, const PriceBar&) = default;
};
struct GexPriceBars {
  std::vector<PriceBar> bars;  // ascending time, equal times in answer order
};

struct LargePrint {
  std::optional<double> dte;
  std::string expiry;  // at most 10 characters
  std::string side;    // "BUY", "SELL" or "MIX"
  double strike = 0;
  double volume = 0;
  double premium = 0;
  bool call = false;
};
struct GexLargestPrints {
  std::vector<LargePrint> prints;  // at most 9, largest premium first
};

struct GexIvTracker {
  std::optional<double> spot, iv, iv_rank, rv_intraday, hv10, hv20, hv30, gap_hv20, fc_1d, fc_5d, fc_22d, spike_prob,
      net_gex_bn, spike_threshold;
  std::string gex_regime;  // lower case; empty when absent
  bool spike_live = false;
};

struct IvHistoryPoint {
  std::optional<double> iv;
  int64_t time = 0;  // the answer's unit
  std::optional<double> rv_intraday;
};
struct GexIvHistory {
  std::vector<IvHistoryPoint> points;
};

// The answer kept whole (the chart layers; the trade portal's documents).
struct GexChartLayers {
  boost::json::value json;
};
struct TradePortalJson {
  boost::json::value json;
};

struct GexNetDrift {
  std::vector<charts::TimedValue> price;
  std::vector<charts::TimedValue> net_gex;
  std::vector<std::string> moves;  // at most three level-move labels, newest first
};

struct IvPeak {
  int64_t t_ms = 0;
  double iv = 0;
  friend bool operator==(const IvPeak&, const IvPeak&) = default;
};
struct GexIvPeaks {
  std::vector<IvPeak> peaks;
};

inline constexpr std::string_view kNoPriceBars = "No price bars for this symbol.";

// The readable items of "bars": t (ms, to whole seconds toward zero), o, h,
// l, c each a finite number or numeric text, c not 0; sorted by time.
std::vector<PriceBar> collect_price_bars(const boost::json::value& answer);
std::optional<PriceBar> next_price_bar(const boost::json::value& item);

// The nine largest-premium rows of "data"; `zero_dte` keeps only rows whose
// "DTE" reads as 0.
std::vector<LargePrint> collect_largest_prints(const boost::json::value& answer, bool zero_dte);
std::optional<LargePrint> next_largest_print(const boost::json::value& item, bool zero_dte);

GexIvTracker read_iv_tracker(const boost::json::value& answer);
std::vector<IvHistoryPoint> zip_iv_history(const boost::json::value& answer);
// A peak of one "events" item: "peak_ts" (else "start_ts") by the mark time
// reader, and a finite "peak_iv"; none otherwise.
std::optional<IvPeak> next_iv_peak(const boost::json::value& item);
GexIvPeaks read_iv_peaks(const boost::json::value& answer);
GexNetDrift read_net_drift(const boost::json::value& answer);

}  // namespace kova::tools::realtime_gex
