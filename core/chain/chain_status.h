#pragma once
// One status record per ticker beside the chain store: when its greeks were
// last asked for, how old the stored chain is, the time of the price behind
// the last greeks board and counters that tell of a new chain or board
// without the chain store's lock. Every operation holds the table's lock
// only for its own lookup and write; the chain store's lock may be held
// while calling, never the reverse.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kova {

class Clock;

struct ChainStatus {
  std::optional<int64_t> board_price_ms;
  std::optional<int64_t> chain_as_of_ms;
  std::optional<int64_t> quote_wanted_at_ns;  // monotonic
  uint64_t revision = 0;
  uint64_t board_builds = 0;
  bool board_live = false;
  bool wanted_arabic = false;
};

enum class PriceProvenanceKind : uint8_t { none, chain, live };

struct PriceProvenance {
  PriceProvenanceKind kind = PriceProvenanceKind::none;
  int64_t ms = 0;  // meaningful unless none
  friend bool operator==(const PriceProvenance&, const PriceProvenance&) = default;
};

class ChainStatusTable {
 public:
  explicit ChainStatusTable(Clock& clock) : clock_(clock) {}

  // Board price time replaced (present or absent); the chain time only when
  // given.
  void set_times(std::string_view ticker, std::optional<int64_t> board_price_ms,
                 std::optional<int64_t> chain_as_of_ms);
  void set_revision(std::string_view ticker, uint64_t revision, bool board_live, bool count_build);
  void mark_quote_wanted(std::string_view ticker, bool arabic);
  // Live (board price time) when the board is live with a price time, else
  // Chain (chain time) when known, else none. The ticker is canonicalised.
  PriceProvenance price_provenance(std::string_view ticker) const;
  std::optional<ChainStatus> get(std::string_view ticker) const;
  // The tickers whose quote or greeks were asked for at or after the
  // monotonic `since_ns`, with the asker's language flag.
  std::vector<std::pair<std::string, bool>> wanted_since(int64_t since_ns) const;
  // Every ticker whose quote or greeks were ever asked for, with the
  // monotonic instant (ns) of its last ask; unordered.
  std::vector<std::pair<std::string, int64_t>> quote_asks() const;
  // The monotonic instant (ns) the asks are stamped with.
  int64_t now_ns() const;

 private:
  ChainStatus& record(std::string_view ticker);  // lock held

  Clock& clock_;
  mutable std::mutex mu_;
  std::unordered_map<std::string, ChainStatus> records_;
};

// The ticker's (revision, board builds), in the record's order; none without
// a record. What a greeks read's revision is made of.
std::optional<std::pair<uint64_t, uint64_t>> chain_status_numbers(const ChainStatusTable& table,
                                                                  std::string_view ticker);

// The process-wide table (system clock).
ChainStatusTable& chain_status_table();

// `chain_status_table().price_provenance(ticker)`.
PriceProvenance ticker_price_provenance(std::string_view ticker);

}  // namespace kova
