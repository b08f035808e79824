#pragma once
// The GEX workspace's chain: the stable chain's rows, the live chain book of
// per-contract session volumes and delta volumes, and the device levels the
// merge derives from them (ZG, GF, walls with secondary markers, VGF, VMAX,
// VMIN, net DEX, a note on inconsistent price stamps).

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <boost/json/fwd.hpp>

#include "core/chain/chain_row_numbers.h"
#include "core/levels/secondary_marker.h"
#include "native/src/tool/tool.h"
#include "native/src/tools/realtime_gex/lanes/lane_model.h"

namespace kova::tools::realtime_gex {

using kova::GexChainRow;

// One contract; strikes compare by their exact bit pattern.
struct ContractKey {
  int64_t expiry = 0;  // day number
  double strike = 0;
  bool is_call = false;
  friend bool operator==(const ContractKey& a, const ContractKey& b) {
    return a.expiry == b.expiry && strike_bits_of(a.strike) == strike_bits_of(b.strike) && a.is_call == b.is_call;
  }
};
struct ContractKeyHash {
  size_t operator()(const ContractKey& k) const;
};
// (expiry, strike) with the strike by bit pattern.
struct ExpiryStrike {
  int64_t expiry = 0;
  uint64_t strike_bits = 0;
  friend bool operator==(const ExpiryStrike&, const ExpiryStrike&) = default;
};
struct ExpiryStrikeHash {
  size_t operator()(const ExpiryStrike& k) const;
};

// The live chain book; shared read-only once published, replaced whole.
struct GexChainVolumes {
  std::unordered_map<ContractKey, double, ContractKeyHash> volume_by_contract;  // bid + ask session volume
  std::unordered_map<ContractKey, double, ContractKeyHash> delta_by_contract;   // puts negated
  std::unordered_map<ExpiryStrike, double, ExpiryStrikeHash> net_delta_by_strike;
  bool live = false;  // from the live stream, not a fetched answer
};
using GexZqfChain = GexChainVolumes;

struct GexChainLevels {
  std::optional<int64_t> dte;
  std::optional<int64_t> expiry;
  std::optional<double> zero_gamma;
  std::optional<double> call_wall;
  std::optional<double> put_wall;
  std::optional<double> vol_gamma_flip;
  std::optional<double> vol_max;
  std::optional<double> vol_min;
  std::optional<SecondaryMarker> call_secondary;
  std::optional<SecondaryMarker> put_secondary;
  std::optional<std::string> note;  // present: the levels rest on a stale or mixed chain
  double spot = 0;
  double gamma_flip = 0;
  double net_dex = 0;
  std::optional<bool> vol_source;  // true: the chain's own volumes, false: live volumes
  friend bool operator==(const GexChainLevels&, const GexChainLevels&) = default;
};

// The workspace's "today": the New York day of `now_s` by `gex_ny_utc_offset`.
int64_t gex_today(int64_t now_s);

// Folds chain rows of the feed (answer or stream frame) into the book; true
// when it changed. Rows without a positive strike or a readable expiry are
// skipped, the rest still folded.
bool fold_gex_chain_rows(GexChainVolumes& book, std::span<const boost::json::value> rows);
// One row of that fold; true when it changed the book.
bool fold_gex_chain_row(GexChainVolumes& book, const boost::json::value& row);

// The option roots of a symbol: "SPX" gives SPXW then SPX, "VIX" VIX alone.
std::vector<std::string> gex_chain_roots(std::string_view symbol);
ReadRequest gex_live_chain_request(std::string_view symbol);
ReadRequest gex_chain_backup_request(std::string_view symbol);
ReadRequest gex_stable_chain_read(const ReadParams& params);
// The live book when it holds volumes, else the backup read's when ready.
std::shared_ptr<const GexChainVolumes> gex_chain_volumes_lookup(const ViewCtx& ctx);

struct GexMergeMemoEntry;

// The secondary-marker memory (the last markers per merge key, at most 200
// keys: a new key past that empties it) with the merge memo (the last 16
// merges by their live models). One per workspace tool; tests build their
// own. Thread-safe.
class GexMarkerMemory {
 public:
  GexMarkerMemory();
  ~GexMarkerMemory();
  GexMarkerMemory(const GexMarkerMemory&) = delete;
  GexMarkerMemory& operator=(const GexMarkerMemory&) = delete;

  size_t size() const;
  void clear();

 private:
  friend std::optional<GexChainLevels> merge_chain_by_strike(GexMarkerMemory&, std::span<const GexChainRow>,
                                                             const GexChainVolumes*, bool, int64_t,
                                                             std::optional<int64_t>);
  friend std::optional<GexChainLevels> merge_chain_by_strike_memo(GexMarkerMemory&,
                                                                  const std::shared_ptr<const void>&,
                                                                  std::span<const GexChainRow>,
                                                                  const std::shared_ptr<const GexChainVolumes>&, bool,
                                                                  int64_t, std::optional<int64_t>);
  struct Pair {
    std::optional<SecondaryMarker> call, put;
  };
  mutable std::mutex lock_;
  std::unordered_map<std::string, Pair> pairs_;
  std::mutex memo_lock_;
  std::vector<GexMergeMemoEntry> memo_;  // newest last
};

// Merges the chosen expiry's rows (or the nearest expiry's when under six
// days out, or every row with `all_expiries`) strike by strike into the
// level set. None when there is nothing to merge. Reads and updates the
// memory's secondary markers under its lock; any thread.
std::optional<GexChainLevels> merge_chain_by_strike(GexMarkerMemory& memory, std::span<const GexChainRow> rows,
                                                    const GexChainVolumes* book, bool all_expiries, int64_t today,
                                                    std::optional<int64_t> chosen);

// The same, remembered per (rows model, book, all_expiries, today, chosen):
// a repeat with the same live models gives the stored answer. `rows_owner`
// owns `rows` (the parsed answer); entries of released models never match.
std::optional<GexChainLevels> merge_chain_by_strike_memo(GexMarkerMemory& memory,
                                                         const std::shared_ptr<const void>& rows_owner,
                                                         std::span<const GexChainRow> rows,
                                                         const std::shared_ptr<const GexChainVolumes>& book,
                                                         bool all_expiries, int64_t today,
                                                         std::optional<int64_t> chosen);

// The secondary-marker memory's key for a merge.
std::string gex_marker_key(double lowest_strike, double highest_strike, std::string_view label);

}  // namespace kova::tools::realtime_gex
