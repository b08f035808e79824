#include "core/chain/chain_status.h"

#include "core/ticker/canonical_ticker.h"

namespace kova {

ChainStatus& ChainStatusTable::record(std::string_view ticker) {
  auto it = records_.find(std::string(ticker));
  if (it == records_.end()) it = records_.emplace(std::string(ticker), ChainStatus{}).first;
  return it->second;
}

void ChainStatusTable::set_times(std::string_view ticker, std::optional<int64_t> board_price_ms,
                                 std::optional<int64_t> chain_as_of_ms) {
  std::lock_guard lock(mu_);
  auto& r = record(ticker);
  r.board_price_ms = board_price_ms;
  if (chain_as_of_ms) r.chain_as_of_ms = chain_as_of_ms;
}

void ChainStatusTable::set_chain_time(std::string_view ticker, int64_t chain_as_of_ms) {
  std::lock_guard lock(mu_);
  record(ticker).chain_as_of_ms = chain_as_of_ms;
}

void ChainStatusTable::set_revision(std::string_view ticker, uint64_t revision, bool board_live, bool count_build) {
  std::lock_guard lock(mu_);
  auto& r = record(ticker);
  r.revision = revision;
  r.board_live = board_live;
  if (count_build) ++r.board_builds;
}

PriceProvenance ChainStatusTable::price_provenance(std::string_view ticker) const {
  const auto r = get(canonical_ticker(ticker));
  if (!r) return {};
  if (r->board_live && r->board_price_ms) return {PriceProvenanceKind::live, *r->board_price_ms};
  if (r->chain_as_of_ms) return {PriceProvenanceKind::chain, *r->chain_as_of_ms};
  return {};
}

std::optional<ChainStatus> ChainStatusTable::get(std::string_view ticker) const {
  std::lock_guard lock(mu_);
  const auto it = records_.find(std::string(ticker));
  if (it == records_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::pair<uint64_t, uint64_t>> chain_status_numbers(const ChainStatusTable& table,
                                                                  std::string_view ticker) {
  const auto r = table.get(ticker);
  if (!r) return std::nullopt;
  return std::make_pair(r->revision, r->board_builds);
}

}  // namespace kova
