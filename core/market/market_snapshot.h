#pragma once
// The latest market-strip record per symbol and each symbol's recent bars,
// as the live gateway's market-strip stream delivers them. One lock, held
// for a whole batch by the writer and for one copy by readers.

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/json/fwd.hpp>

namespace kova {

class Clock;

struct Snapshot {
  std::string symbol;
  std::optional<double> price;  // finite and above 0
  std::optional<double> bid, ask;
  std::optional<int64_t> t;  // ms
  std::string source;
  bool live = false, delayed = false, stale = false;
  std::optional<double> prev_close, change, change_pct, reference;
  std::optional<std::string> market_state;
  bool change_basis_closed = false;
  std::string change_basis;
  std::optional<std::string> contract;
  std::optional<int64_t> checked_ms;
  std::optional<std::string> close_date;
  int64_t feed_every_ms = 0;
  bool feed_every_valid = false;  // 1..600,000
  int64_t received_at_ns = 0;     // monotonic
  int8_t tick = 0;                // against the record it replaced
};

using Bar = std::array<double, 5>;

// One market-strip row (an object naming its symbol) as a record; the
// "change_basis" text is also kept whole in `change_basis`.
Snapshot read_market_row(const boost::json::object& row, std::string symbol);

// The minute bars of a snapshot message ("snapshot": true and a non-empty
// "bars" object): per symbol, the bars whose first five members are finite
// numbers (start ms, open, high, low, close); others are left out.
std::vector<std::pair<std::string, std::vector<Bar>>> read_market_bars(
    const boost::json::object& message);

class MarketSnapshotStore {
 public:
  explicit MarketSnapshotStore(Clock& clock) : clock_(clock) {}

  // Applies one market-strip message: bars of a snapshot message, then every
  // row that names its symbol. True when a row was stored.
  bool apply(const std::vector<boost::json::value>& rows, const boost::json::value& message);
  std::optional<Snapshot> snapshot(const std::string& symbol) const;
  std::vector<Bar> bars(const std::string& symbol) const;

 private:
  Clock& clock_;
  mutable std::mutex mu_;
  std::unordered_map<std::string, Snapshot> snapshots_;
  std::unordered_map<std::string, std::vector<Bar>> bars_;
};

MarketSnapshotStore& market_snapshot_store();
inline bool market_snapshot_from_rows(const std::vector<boost::json::value>& rows,
                                      const boost::json::value& message) {
  return market_snapshot_store().apply(rows, message);
}

}  // namespace kova
