#include "core/tape/ingest_ids.h"

#include <gtest/gtest.h>

#include <map>

#include "core/tape/journal.h"
#include "testing/gateway_frames.h"
#include "testing/synthetic_day.h"

namespace kova::tape {
namespace {

std::span<const uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Keeps what the journal is given of every print: its texts and identity.
class PrintRecorder final : public TapeJournal {
 public:
  std::vector<std::tuple<std::string, std::string, uint64_t, int64_t>> prints;
  void begin_day(int64_t, const DayCarryover&) override {}
  void print_batch(std::string_view, const BatchInfo&, uint64_t, std::span<const FeedPrint> batch) override {
    for (const FeedPrint& p : batch) prints.emplace_back(p.ticker, p.contract, p.identity, p.time_us);
  }
  void stream_opened(const StreamSubscription&) override {}
  void stream_closed(std::string_view) override {}
  void server_run(std::string_view) override {}
  void connection_lost() override {}
  void status_row(uint64_t) override {}
  void watched_lists(std::span<const std::string>, std::span<const std::string>) override {}
  void stream_gap_mark(std::string_view) override {}
  void streams_closed() override {}
  void sign_out() override {}
};

// Everything a reader of the store can see of its tickers and counters.
struct StoreView {
  std::map<std::string, std::vector<OptionPrint>> rows;
  std::map<std::string, std::vector<uint64_t>> contracts;
  std::map<std::string, uint64_t> print_counts;
  std::vector<uint64_t> counters;
  int64_t day = 0;
  int64_t newest_us = 0;
  bool operator==(const StoreView&) const = default;
};

StoreView view_of(const TapeStore& store) {
  StoreView v;
  for (const SharedTicker& t : tape_all_tickers(store)) {
    const TickerData& d = t->data;
    auto& rows = v.rows[*t->name];
    const ChunkRange r = ticker_all_chunks(d);
    for (const auto& c : r.chunks)
      for (size_t i = 0; i < c->rows(); ++i) rows.push_back(decode_row(*c, i));
    v.contracts[*t->name].assign(d.contract_keys->begin(), d.contract_keys->end());
    v.print_counts[*t->name] = d.print_count;
  }
  const TapeCounters& c = store.counters;
  for (const auto* x : {&c.rows_received, &c.refused_rows, &c.batches, &c.prints_applied, &c.prints_stored,
                        &c.prints_counted_only, &c.duplicates, &c.dropped, &c.earlier_day, &c.too_old,
                        &c.new_contracts, &c.gaps, &c.missing_rows, &c.repeated_rows})
    v.counters.push_back(x->load());
  v.day = store.day.load();
  v.newest_us = store.newest_us.load();
  return v;
}

// A binary stream across dictionary generations, frames of a dictionary
// no longer held, cut frames, snapshot heads, repeated rows (sent as raw rows)
// and late prints: ingested from compact prints, with or without a journal,
// the store ends exactly as when ingested from the decoder's FeedPrints, and
// a journal is handed the same texts and identities.
TEST(CompactIngest, SameStoreAsTheFeedPrintPath) {
  const auto day = testing::make_synthetic_day(
      {.seed = 5, .tickers = 150, .prints = 9'000, .late_share = 0.05, .repeat_share = 0.03});
  testing::TapeFrameEncoder compact(day, testing::TapeWireFormat::bin_compact, false);
  testing::TapeFrameEncoder explicit_entries(day, testing::TapeWireFormat::bin_explicit, true);
  std::vector<std::string> frames;
  const std::span<const testing::SyntheticPrint> all(day.prints);
  size_t at = 0;
  auto next = [&](testing::TapeFrameEncoder& enc, size_t count, testing::TapeFrameFacts facts = {}) {
    count = std::min(count, all.size() - at);
    frames.push_back(enc.encode(all.subspan(at, count), facts));
    at += count;
  };
  next(compact, 700);
  next(compact, 1'300, {.snapshot = true, .head_n = 2'500});
  next(compact, 900);
  frames.push_back(frames.back().substr(0, frames.back().size() / 2));  // cut: refused
  next(explicit_entries, 600);   // a new generation from another encoder
  next(compact, 500);            // the same generation number, another dictionary: refused
  compact.restart();
  next(compact, 1'000, {.snapshot = true, .resumed = true, .head_n = 5'100});
  next(compact, 1'200);
  next(explicit_entries, 800);   // its generation is no longer held: refused
  explicit_entries.restart();
  next(explicit_entries, 1'500);
  next(explicit_entries, all.size());
  frames.push_back(std::string("\xB1", 1));  // a bad header

  struct Path {
    std::unique_ptr<TapeContext> ctx = std::make_unique<TapeContext>(std::make_shared<TapeStore>(kLiveTapeBudget));
    feed::TapeDictionary dict;
    feed::DecodedTapeFrame batch;
    std::shared_ptr<PrintRecorder> journal;
    std::vector<std::string> errors;
  };
  Path reference, bare, journalled, reference_journalled;
  for (Path* p : {&journalled, &reference_journalled}) {
    p->journal = std::make_shared<PrintRecorder>();
    p->ctx->vault = p->journal;
  }
  size_t applied_frames = 0;
  for (const std::string& f : frames) {
    for (Path* p : {&reference, &reference_journalled}) {
      if (auto r = feed::decode_tape_frame_into(bytes_of(f), p->dict, p->batch))
        start_tape_day(*p->ctx, "s1", p->batch.prints, p->batch.info, p->batch.refused);
      else
        p->errors.push_back(r.error().text);
    }
    for (Path* p : {&bare, &journalled}) {
      if (auto r = feed::decode_tape_frame_compact(bytes_of(f), p->dict, p->batch)) {
        start_tape_day_compact(*p->ctx, "s1", p->batch, p->dict, feed::PrintTexts::for_ingest);
        applied_frames += p == &bare;
      } else {
        p->errors.push_back(r.error().text);
      }
    }
  }
  EXPECT_EQ(applied_frames, 8u);
  EXPECT_EQ(reference.errors,
            (std::vector<std::string>{"short", "ticker entries out of order", "another dictionary generation", "short"}));
  const StoreView want = view_of(*reference.ctx->store);
  EXPECT_GT(want.counters[3], 7'000u);  // prints applied
  EXPECT_GT(want.counters[6], 100u);    // duplicates
  for (const Path* p : {&bare, &journalled, &reference_journalled}) {
    EXPECT_EQ(p->errors, reference.errors);
    EXPECT_TRUE(view_of(*p->ctx->store) == want);
  }
  ASSERT_EQ(journalled.journal->prints.size(), reference_journalled.journal->prints.size());
  EXPECT_TRUE(journalled.journal->prints == reference_journalled.journal->prints);
  size_t with_identity = 0;
  for (const auto& p : journalled.journal->prints) with_identity += std::get<2>(p) != 0 && !std::get<1>(p).empty();
  EXPECT_EQ(with_identity, journalled.journal->prints.size());
}

}  // namespace
}  // namespace kova::tape
