#pragma once
// The device's one holder of option chains: for at most six underlyings the
// contracts of the latest chain answers, merged answer after answer, with the
// state the greeks board keeps beside each chain, and the registry of the
// panes whose models are rebuilt from the live board.
//
// Locks: the store's mutex is held for a whole merge or board build; the
// status table's lock may be taken while it is held, never the reverse; the
// answer cache's lock only after it is released.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <boost/json/fwd.hpp>

#include "core/chain/chain_answer.h"
#include "core/chain/timestamp_text.h"
#include "core/local/local_answer.h"

namespace kova {

class Clock;
class ChainStatusTable;
struct GreeksBoard;
namespace local {
class LocalAnswerCache;
}

// A held contract: its chain row, then the live part the greeks board fills.
struct ChainContract {
  ChainRow row;
  uint8_t live_iv_kind = 2;  // 0 from a trade, 1 from a quote mid, 2 none
  double live_mid = 0;
  double live_iv = 0;
  int64_t live_iv_ms = 0;
  double live_log_moneyness = 0;
  bool live_iv_from_trade = false;
  double tape_volume = 0;
};

struct PriceSample {
  int64_t time_ms = 0;
  double price = 0;
};

inline constexpr uint8_t kBoardModeNone = 2;

struct ChainEntry {
  std::string as_of_text;
  std::map<uint64_t, ChainContract> contracts;  // by contract key
  int64_t stored_at_ms = 0;
  double spot = 0;
  uint64_t iv_from_quote_count = 0;
  uint64_t iv_from_trade_count = 0;
  uint64_t iv_failed_count = 0;
  // Kept by the greeks board.
  std::deque<PriceSample> price_history;
  int64_t last_build_duration_ns = 0;
  std::optional<int64_t> built_at_ns;  // monotonic
  std::optional<int64_t> last_used_ns;
  std::optional<int64_t> volume_refreshed_at_ns;
  std::unordered_map<double, double> strike_gex;
  std::optional<int64_t> scan_from_ms;
  std::shared_ptr<const GreeksBoard> board;
  uint64_t revision = 0;
  uint64_t inputs_fingerprint = 0;
  uint64_t last_quote_fingerprint = 0;
  uint8_t board_mode = kBoardModeNone;
};

// Rebuilds a pane's model against a board; none when the board holds nothing
// of it.
using ChainDerive = std::function<std::optional<local::LocalAnswer>(const local::LocalAnswer& model,
                                                                    const GreeksBoard& board)>;

struct ChainDerivation {
  std::string underlying;
  int64_t registered_at_ns = 0;
  local::LocalAnswer model;
  ChainDerive derive;
};

class ChainStore {
 public:
  static constexpr size_t kMaxEntries = 6;
  static constexpr size_t kMaxDerivations = 48;

  ChainStore(Clock& clock, ChainStatusTable& status, local::LocalAnswerCache& cache);

  std::mutex mu;
  std::unordered_map<std::string, ChainEntry> entries;
  std::unordered_map<uint64_t, ChainDerivation> derivations;

  Clock& clock;
  ChainStatusTable& status;
  local::LocalAnswerCache& cache;
};

// The process-wide store (system clock, a status table of its own and the
// process-wide answer cache). The tools' parses ingest into it; the live
// boot hands it to the greeks context, through which the others read it.
ChainStore& chain_store();

// Get-or-insert with eviction of the least recently used of six (and of its
// registrations); stamps the use. Caller holds `store.mu`.
ChainEntry& chain_entry(ChainStore& store, const std::string& ticker);

// Merges an option-chain answer into the canonical ticker's entry, then
// (unlocked) tells the status table. An answer without rows changes nothing.
void ingest_chain_rows(ChainStore& store, const std::string& ticker, const boost::json::value& answer);

// The key of a pane's derivation and of its cached answer: the seed (the
// fingerprint of the chain read's path) joined with the asking tool's id, so
// two tools reading one chain path never receive each other's models. An
// empty tool id keeps the seed itself.
uint64_t chain_derivation_key(std::string_view tool_id, uint64_t seed);

// For an accumulated-data answer of `path`: ingests it under the first
// "underlyings=" ticker and registers (or replaces) the tool's derivation
// under `chain_derivation_key(tool_id, fingerprint of the path)`, dropping
// that key's cached answer. Gives the model back unchanged.
local::LocalAnswer ingest_accumulated_data_answer(ChainStore& store, std::string_view path,
                                                   const boost::json::value& answer, local::LocalAnswer model,
                                                   ChainDerive derive, std::string_view tool_id = {});

// Keys of the registrations now held (takes the lock).
std::vector<uint64_t> chain_derivation_keys(ChainStore& store);

// Whether the store holds any contract for the ticker (canonicalised).
bool device_chain_held(ChainStore& store, std::string_view ticker);


// Keeps the 12 earliest expiry days not below `min_day` and, with a spot
// above 0, per expiry the 400 strikes nearest it (calls and puts alike).
void prune_chain_contracts(ChainEntry& entry, int64_t min_day, double spot);
inline void trim_chain_entry(ChainEntry& entry, int64_t min_day, double spot) {
  prune_chain_contracts(entry, min_day, spot);
}

struct FitPoint {
  double x = 0, y = 0, weight = 0;
};
struct FitResult {
  bool ok = false;
  double c0 = 0, c1 = 0, c2 = 0;
};
// Weighted least squares line (degree 1) or parabola (2); not ok when the
// system is singular (a pivot below 1e-14) or a coefficient not finite.
FitResult fit_weighted_polynomial(const std::vector<FitPoint>& points, int degree);

// Updates one held contract's live implied volatility from its quote mid or
// trade price at `spot` (the underlying at `time_ms`); counts one solve from
// the mid, from the trade, or a failure. Nothing for a contract not held, an
// older event, a spot not above 0 or an expiry that has closed. Caller holds
// the store's lock.
void update_contract_iv(ChainEntry& entry, uint64_t key, int64_t time_ms, double trade_price, double bid,
                        double ask, double spot);
inline void fill_chain_greeks(ChainEntry& entry, uint64_t key, int64_t time_ms, double trade_price, double bid,
                              double ask, double spot) {
  update_contract_iv(entry, key, time_ms, trade_price, bid, ask, spot);
}

}  // namespace kova
