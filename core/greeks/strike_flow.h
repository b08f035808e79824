#pragma once
// Strike flow: per strike and per minute, the options flow of one or more
// roots over a window of the held tape ("core:strike_flow"). The sealed
// prefix of a ticker's chunks is summed once per request shape and kept in a
// small process-wide cache, so a pane re-asking often only adds the newest
// chunks.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/local/core_path.h"
#include "core/tape/tape_coverage.h"

namespace kova::local {
class LocalAnswerer;
}

namespace kova {

inline constexpr const char* kNotAnExpiry = "Internal error: not an expiry.";
inline constexpr size_t kStrikeFlowCacheEntries = 12;
inline constexpr size_t kMaxSeriesPoints = 800;
inline constexpr size_t kMaxMovers = 50;

// Order of the six sums: call bought, call sold, call other, put bought,
// put sold, put other.
struct FlowMinute {
  int64_t minute = 0;  // minute index while summing; epoch ms in an answer
  std::array<uint64_t, 6> premium{};  // cents
  std::array<uint32_t, 6> contracts{};  // saturating
  std::array<uint32_t, 2> prints{};     // call, put; saturating
};

struct StrikeFlowAgg {
  std::vector<int64_t> slots;    // by contract index: -1 unseen, -2 excluded, else strike position
  std::vector<uint32_t> strikes;  // strike × 1000
  std::vector<std::vector<FlowMinute>> minutes;  // per strike position, ascending minute
  std::map<uint32_t, uint64_t> expiry_prints;
};

struct StrikeFlowRow {
  std::vector<FlowMinute> minutes;
  double strike = 0;
  std::array<uint64_t, 6> premium{};
  std::array<uint32_t, 6> contracts{};
  std::array<uint32_t, 2> prints{};
};

struct StrikeFlowRaw {
  std::optional<int64_t> newest_ms;
  tape::TapeCoverage coverage;
  std::vector<std::pair<std::string, uint64_t>> expiries;
  std::vector<StrikeFlowRow> strikes;
  std::optional<std::string> day;
  std::optional<std::string> expiry;
  int64_t from_ms = 0;
  int64_t to_ms = 0;
  bool complete = true;
};

struct StrikeFlowTotal {
  std::string strike_text;
  double strike = 0;
  double net = 0;
  double call_net = 0;
  double put_net = 0;
  double call_total = 0;
  double put_total = 0;
};

struct StrikeFlowPoint {
  double t = 0;
  double call = 0;
  double put = 0;
  double net = 0;
  double bought = 0;
  double sold = 0;
  double call_bought = 0;
  double call_sold = 0;
  double put_bought = 0;
  double put_sold = 0;
  bool operator==(const StrikeFlowPoint&) const = default;
};

struct FlowMover {
  std::optional<double> z;
  std::optional<double> surge;
  std::optional<double> share;
  std::optional<double> imbalance;
  std::optional<double> peak_at;
  std::string right;  // "C" or "P"
  double strike = 0;
  double net = 0;
  double abs_net = 0;
  bool sold_side = false;
};

struct MoversWindow {
  double minutes = 0;
  double start_ms = 0;
  double end_ms = 0;
};

struct StrikeFlow {
  std::optional<int64_t> newest_ms;
  tape::TapeCoverage coverage;
  std::optional<MoversWindow> movers_window;
  std::vector<FlowMover> movers;
  std::vector<StrikeFlowTotal> totals;
  std::vector<std::string> expiries;
  std::string label;
  std::map<std::string, std::vector<StrikeFlowPoint>> series;
  bool complete = true;
};

using StrikeFlowAnswer = std::variant<std::shared_ptr<const StrikeFlow>, std::shared_ptr<const StrikeFlowRaw>>;

// Adds the chunk's rows in [from, to) (tape offsets) to the sums.
void strike_flow_add_chunk(StrikeFlowAgg& agg, const tape::ContractKeys& keys, const tape::TapeChunk& chunk,
                           std::optional<uint32_t> expiry, uint64_t from, uint64_t to);

// Bounds a series to 800 points: groups of ceil(n / 800), each giving its
// first point, or with `keep_largest` its point of largest |net| (the later
// among equals).
std::vector<StrikeFlowPoint> thin_to_800_points(std::vector<StrikeFlowPoint> points, bool keep_largest);

// The answer of "core:strike_flow", or the error text.
tl::expected<StrikeFlowAnswer, std::string> tape_strike_flow(const tape::TapeStore& store,
                                                              const local::CoreArgs& args);

// Empties the process-wide cache of partial sums (tests), and its size.
void clear_strike_flow_cache();
size_t strike_flow_cache_size();

// Registers the "strike_flow" tape kind.
void register_strike_flow_kind(local::LocalAnswerer& answerer);

}  // namespace kova
