#pragma once
// The volatility-edge scan on this device: the pushed edge inputs (one row of
// figures per symbol) evaluated against the pane's thresholds. When the held
// tape has fresh quotes for a row's expiry, the row's implied volatility is
// replaced by a live at-the-money value from put-call parity and the figures
// that depend on it are worked out again; each row is then scored on five
// axes and tested against the gates.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "native/src/push/edge_rows.h"

namespace boost::json {
class value;
}
namespace kova::tape {
struct TapeStore;
}
namespace kova::local {
class LocalAnswerer;
}

namespace kova {

// One quote seen on a print of the tape.
struct EdgeQuote {
  double strike = 0;
  double bid = 0;
  double ask = 0;
  int64_t time_ms = 0;
  bool put = false;
};

// A tape ticker's prints of one expiry between two epoch-ms times (either
// right, any side, at most 4,000, newest kept).
using EdgeQuoteReader = std::function<std::vector<EdgeQuote>(
    std::string_view ticker, int64_t expiry_day, int64_t from_ms, int64_t to_ms)>;
EdgeQuoteReader edge_quotes_from_tape(std::shared_ptr<const tape::TapeStore> tape);

// The tape tickers of a scan symbol: leading "^"/"$" dropped, cut at ".X",
// upper case; SPX reads SPXW and SPX (NDX, RUT and VIX likewise).
std::vector<std::string> edge_tape_aliases(std::string_view symbol);

struct EdgeEvalContext {
  EdgeQuoteReader quotes;  // none: no tape
  int64_t now_ms = 0;
  double min_z = 1.0;
  double min_vrp = 0.5;
  bool earn = true;
};

struct EdgeLive {
  double iv = 0, call_iv = 0, put_iv = 0;  // percent
  double spot = 0, strike = 0, years = 0, call_mid = 0, put_mid = 0;
};

struct EdgeEvaluation {
  std::optional<double> dte, spot, iv, iv_rank, iv_percentile, iv_z, rv_fwd, vrp, vrp_z, vrp_call,
      vrp_put, vrp_call_z, vrp_put_z, event_multiplier, vrp_adj;
  std::array<std::optional<double>, 5> axis_scores;
  std::optional<double> composite;
  uint64_t live_iv = 0;
  std::optional<EdgeLive> live;
  std::string symbol, expiry, rv_source, next_earnings, earnings_flag;
  bool passes = false;
};

// The live at-the-money volatility of a row's expiry from the tape; none
// without usable quotes.
std::optional<EdgeLive> edge_live_iv(const EdgeInputRow& row, const EdgeEvalContext& cx);

// The score of a premium ratio on the vrp axes.
double edge_vrp_axis(double x);

// One row; none for a row that carries an error.
std::optional<EdgeEvaluation> evaluate_edge_row(const EdgeInputRow& row, const EdgeEvalContext& cx);

struct EdgeInputs {
  std::string as_of;
  std::vector<std::string> custom;  // upper case
  std::vector<EdgeInputRow> rows;
  uint64_t universe = 0;
};
EdgeInputs parse_edge_inputs(const boost::json::value& doc);

struct EdgeScanRow {
  std::optional<double> dte, spot, iv, iv_rank, iv_percentile, iv_z, rv_fwd, vrp, vrp_z, vrp_call,
      vrp_put, event_multiplier, vrp_adj, composite;
  std::string symbol, expiry, next_earnings, earnings_flag;
  bool passes = false;
  bool custom = false;
};

struct EdgeScanAnswer {
  double min_z = 1.0;
  double min_vrp = 0.5;
  std::string now;
  std::vector<EdgeScanRow> rows;
  std::vector<std::pair<std::string, std::string>> errors;
  uint64_t universe = 0;
  bool earn = true;
  std::string inputs_as_of;
  uint64_t total = 0;
  uint64_t evaluated = 0;
};

inline constexpr const char* kEdgeWaiting = "Waiting for the scan's inputs from the live feed\u2026";

// Evaluates, sorts (passing first, composite descending with none as −1,
// symbol) and counts.
EdgeScanAnswer edge_scan_answer(const EdgeInputs& inputs, const EdgeEvalContext& cx);

// What the "edge_scan" kind reads, each called per request.
struct EdgeScanSources {
  std::function<uint64_t()> version;  // of "push:/edge/inputs"
  std::function<std::shared_ptr<const boost::json::value>()> document;
  std::function<int64_t()> now_ms;  // the system clock
  // The tape to evaluate on (none when not started or a replay clock came
  // from the gateway within 5 s).
  std::function<std::shared_ptr<const tape::TapeStore>()> tape;
};

// Registers the device kind "edge_scan" ("min_z", "min_vrp", "earn"). Parsed
// inputs are kept per document version, parsed once however many ask.
void register_edge_scan_kind(local::LocalAnswerer& answerer, EdgeScanSources sources);

}  // namespace kova
