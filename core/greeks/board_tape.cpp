#include "core/greeks/board_tape.h"

#include <algorithm>

#include "core/tape/chunk.h"
#include "core/tape/store.h"
#include "core/tape/tape_coverage.h"
#include "core/tape/ticker_tape.h"
#include "core/tapeq/reference.h"
#include "core/tapeq/totals.h"

namespace kova {

namespace {

class StoreBoardTape final : public BoardTape {
 public:
  StoreBoardTape(std::shared_ptr<const tape::TapeStore> store, BoardTapeQueries queries)
      : store_(std::move(store)), queries_(std::move(queries)) {}

  std::optional<int64_t> newest_time_ms() const override {
    if (store_->day.load() == tape::kNoDay) return std::nullopt;
    const int64_t us = store_->newest_us.load();
    if (us <= 0) return std::nullopt;
    return us / 1000;
  }

  uint64_t change_counter(std::string_view ticker) const override {
    const auto entry = tape::tape_ticker_entry(*store_, ticker);
    return entry ? entry->revision.load() : 0;
  }

  Reference reference_level(std::string_view ticker, int64_t from_ms, int64_t to_ms) const override {
    return queries_.reference_level ? queries_.reference_level(*store_, ticker, from_ms, to_ms) : Reference{};
  }

  std::vector<Print> prints_since(std::string_view ticker, int64_t from_ms) const override {
    std::vector<Print> out;
    const auto entry = tape::tape_ticker_entry(*store_, ticker);
    if (!entry) return out;
    const int64_t epoch = store_->epoch_us.load();
    const uint64_t from = tape::tape_offset_from_ms(epoch, from_ms);
    tape::ChunkRange range;
    {
      const auto lock = tape::lock_ticker(*entry);
      range = tape::chunk_rows_between(entry->data, from, tape::kMaxRowTimeUs + 1);
    }
    struct Timed {
      uint64_t time_us;
      Print print;
    };
    std::vector<Timed> rows;
    for (const auto& chunk : range.chunks) {
      for (size_t r = 0; r < chunk->rows(); ++r) {
        const auto p = tape::decode_row(*chunk, r);
        if (p.time_us < from) continue;
        Print print;
        print.t_ms = tape::tape_ms_from_offset(epoch, p.time_us);
        if (range.contract_keys && p.contract_index < range.contract_keys->size()) {
          print.key = (*range.contract_keys)[p.contract_index];
        }
        print.price = p.price / 10'000.0;
        print.bid = p.bid / 10'000.0;
        print.ask = p.ask / 10'000.0;
        rows.push_back({p.time_us, print});
      }
    }
    // Chunks may overlap in time at their edges: the merge is by time.
    std::stable_sort(rows.begin(), rows.end(), [](const Timed& a, const Timed& b) { return a.time_us < b.time_us; });
    out.reserve(rows.size());
    for (auto& r : rows) out.push_back(r.print);
    return out;
  }

  std::vector<ContractVolume> contract_volumes(std::string_view ticker) const override {
    return queries_.contract_volumes ? queries_.contract_volumes(*store_, ticker) : std::vector<ContractVolume>{};
  }

 private:
  std::shared_ptr<const tape::TapeStore> store_;
  BoardTapeQueries queries_;
};

}  // namespace

std::shared_ptr<const BoardTape> board_tape_over(std::shared_ptr<const tape::TapeStore> store,
                                                 BoardTapeQueries queries) {
  if (!store) return nullptr;
  return std::make_shared<StoreBoardTape>(std::move(store), std::move(queries));
}

BoardTapeQueries tapeq_board_queries() {
  BoardTapeQueries q;
  q.reference_level = [](const tape::TapeStore& store, std::string_view ticker, int64_t from_ms,
                         int64_t to_ms) {
    const tapeq::ReferenceAnswer a = tapeq::tape_reference_level(store, ticker, from_ms, to_ms);
    BoardTape::Reference r;
    r.has_level = a.level.has_level;
    r.level = a.level.level;
    r.kind = static_cast<uint8_t>(a.level.state);
    r.age_s = a.level.age_s;
    for (const tapeq::ReferenceStep& step : a.series)
      if (step.has_level) r.series.push_back(PriceSample{step.start_ms, step.level_usd});
    return r;
  };
  q.contract_volumes = [](const tape::TapeStore& store, std::string_view ticker) {
    const tapeq::ContractTotalsAnswer a =
        tapeq::tape_by_contract(store, ticker, local::ContractOrder::contracts, tapeq::kMaxContractRows);
    std::vector<BoardTape::ContractVolume> out;
    out.reserve(a.rows.size());
    for (const tapeq::ContractTotalsRow& row : a.rows)
      out.push_back(BoardTape::ContractVolume{row.expiry, row.strike, static_cast<uint8_t>(row.is_put ? 1 : 0),
                                              static_cast<double>(row.contracts)});
    return out;
  };
  return q;
}

}  // namespace kova
