#pragma once
// One status record per ticker beside the chain store: how old the stored
// chain is, the time of the price behind the last greeks board and counters
// that tell of a new chain or board without the chain store's lock (what
// panes ask for is apart: `core/chain/chain_wants.h`). Every operation holds
// the table's lock only for its own lookup and write; the chain store's lock
// may be held while calling, never the reverse.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace kova {

struct ChainStatus {
  std::optional<int64_t> board_price_ms;
  std::optional<int64_t> chain_as_of_ms;
  uint64_t revision = 0;
  uint64_t board_builds = 0;
  bool board_live = false;
};

enum class PriceProvenanceKind : uint8_t { none, chain, live };

struct PriceProvenance {
  PriceProvenanceKind kind = PriceProvenanceKind::none;
  int64_t ms = 0;  // meaningful unless none
  friend bool operator==(const PriceProvenance&, const PriceProvenance&) = default;
};

class ChainStatusTable {
 public:
  // Board price time replaced (present or absent); the chain time only when
  // given.
  void set_times(std::string_view ticker, std::optional<int64_t> board_price_ms,
                 std::optional<int64_t> chain_as_of_ms);
  // The chain time alone; the board's price time stays.
  void set_chain_time(std::string_view ticker, int64_t chain_as_of_ms);
  void set_revision(std::string_view ticker, uint64_t revision, bool board_live, bool count_build);
  // Live (board price time) when the board is live with a price time, else
  // Chain (chain time) when known, else none. The ticker is canonicalised.
  PriceProvenance price_provenance(std::string_view ticker) const;
  std::optional<ChainStatus> get(std::string_view ticker) const;

 private:
  ChainStatus& record(std::string_view ticker);  // lock held

  mutable std::mutex mu_;
  std::unordered_map<std::string, ChainStatus> records_;
};

// The ticker's (revision, board builds), in the record's order; none without
// a record. What a greeks read's revision is made of.
std::optional<std::pair<uint64_t, uint64_t>> chain_status_numbers(const ChainStatusTable& table,
                                                                  std::string_view ticker);

}  // namespace kova
