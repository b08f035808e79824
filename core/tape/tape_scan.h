#pragma once
// The print scan: the option contracts unusual right now on the held tape.
// Over the last 300 seconds it tallies every contract's prints and keeps the
// contracts that raise at least one of five flags (volume over open interest,
// a premium burst, a sweep, a one-sided imbalance, a size pace far above the
// day's).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/local/core_path.h"
#include "core/tape/tape_coverage.h"

namespace kova::tape {

inline constexpr uint64_t kScanWindowUs = 300'000'000;
inline constexpr uint64_t kScanLastMinuteUs = 60'000'000;
inline constexpr uint64_t kSweepGapUs = 50'000;
inline constexpr size_t kScanMaxRows = 200;
inline constexpr uint8_t kNoSide = 255;

struct ScanFlags {
  bool vol_oi = false;
  bool burst = false;
  bool sweep = false;
  bool imbalance = false;
  bool relvol = false;
  bool any() const { return vol_oi || burst || sweep || imbalance || relvol; }
};

struct ScanRow {
  bool has_open_interest = false;
  double vol_oi = 0;
  std::string contract_symbol;  // root padded to 6, YYMMDD, C/P, strike × 1000 in 8 digits
  std::string expiry_text;      // YYYY-MM-DD
  uint32_t open_interest = 0;
  uint8_t oi_source = 2;  // 0 chain table, 1 tape record, 2 none
  std::shared_ptr<const std::string> ticker;
  int64_t expiry_day = 0;
  double strike = 0;
  double premium_last_min_usd = 0;
  double premium_window_usd = 0;
  double bought_window_usd = 0;
  double sold_window_usd = 0;
  uint64_t contracts_window = 0;
  double day_premium_usd = 0;
  uint64_t day_volume = 0;
  double burst = 0;
  double relvol = 0;
  double sweep_premium_usd = 0;
  int64_t last_print = 0;
  uint32_t sweeps = 0;
  uint8_t right = 0;
  ScanFlags flags;
  uint8_t sweep_side = kNoSide;
};

struct ScanResult {
  std::optional<int64_t> as_of;
  TapeCoverage coverage;
  std::vector<ScanRow> rows;
  std::vector<int64_t> first_seen;
  std::vector<std::string> expiries;
  uint64_t contracts_in_stretch = 0;
  uint64_t qualified = 0;
  uint64_t chain_oi_rows = 0;
  int64_t generated_at = 0;
  bool chain_oi_loaded = false;
};

// The process-wide chain open-interest table, keyed by the compact contract
// symbol (ticker unpadded, YYMMDD, C/P, strike × 1000 in 8 digits); replaced
// whole when a fresh one arrives.
void replace_chain_open_interest(std::unordered_map<std::string, uint32_t> table);
std::optional<uint32_t> chain_oi_lookup(std::string_view compact_symbol);
size_t chain_oi_size();
// Moves on every replacement of the table.
uint64_t chain_oi_revision();

// Empties the first-sight memory (tests).
void reset_contract_first_seen();

// Arguments: "min" (dollars), "side" ("bought"/"sold"), "type"
// ("call"/"put"), "exp" (a date), "sort" ("new": by first sight).
ScanResult tape_scan_prints(const TapeStore& store, std::string_view ticker,
                            const local::CoreArgs& args);
// The same at a given system time (epoch ms).
ScanResult tape_scan_prints_at(const TapeStore& store, std::string_view ticker,
                               const local::CoreArgs& args, int64_t now_ms);

// The symbol texts of a contract key.
std::string scan_contract_symbol(std::string_view root, uint64_t key, bool pad);

}  // namespace kova::tape
