#pragma once
// The store's journal: every change the tape thread makes is handed to a
// `TapeJournal` first, so that the day can be rebuilt at start. The day vault
// implements it; `NullTapeJournal` records nothing. Replays of a journal run
// the same store operations with no journal attached.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/tape/store.h"

namespace kova::tape {

// Implementations lock internally (the tape thread calls them, a writer
// thread drains them) and never fail: a journal that cannot write stops
// taking entries for the day.
class TapeJournal {
 public:
  virtual ~TapeJournal() = default;

  // The tape moved on to `day`: when the journal is closed or of another day
  // and was not stopped with a message, it opens that day and records the
  // carry-over (server run, one stream per subscription, the watched lists);
  // when the day cannot be opened it stops with "the new day could not be
  // started: " and the reason.
  virtual void begin_day(int64_t day, const DayCarryover& carryover) = 0;

  // A batch; only the prints of the journal's own New York day are written.
  virtual void print_batch(std::string_view key, const BatchInfo& info, uint64_t refused,
                           std::span<const FeedPrint> prints) = 0;
  virtual void stream_opened(const StreamSubscription& subscription) = 0;
  virtual void stream_closed(std::string_view key) = 0;
  virtual void server_run(std::string_view run) = 0;
  virtual void connection_lost() = 0;
  virtual void status_row(uint64_t n) = 0;
  virtual void watched_lists(std::span<const std::string> first,
                             std::span<const std::string> second) = 0;
  virtual void stream_gap_mark(std::string_view key) = 0;
  virtual void streams_closed() = 0;

  // The member signed out: close for good, delete what was written, stop.
  virtual void sign_out() = 0;
};

class NullTapeJournal final : public TapeJournal {
 public:
  void begin_day(int64_t, const DayCarryover&) override {}
  void print_batch(std::string_view, const BatchInfo&, uint64_t,
                   std::span<const FeedPrint>) override {}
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

// ---- store operations for the tape channel's other messages ----

void open_tape_stream(TapeContext& ctx, const StreamSubscription& subscription);
void note_server_run(TapeContext& ctx, std::string_view run);
void note_connection_lost(TapeContext& ctx);
void note_status_row(TapeContext& ctx, std::optional<uint64_t> n);
void set_watched_tickers(TapeContext& ctx, std::span<const std::string> first,
                         std::span<const std::string> second);
void mark_stream_gap(TapeContext& ctx, std::string_view key);
void close_tape_on_sign_out(TapeContext& ctx);

}  // namespace kova::tape
