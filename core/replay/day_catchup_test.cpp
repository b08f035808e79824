#include "core/replay/day_catchup.h"

#include <gtest/gtest.h>

#include "core/tape/tape_thread.h"

namespace kova::replay {
namespace {

using live::DayCatchup;
using summary::SummaryRefusal;

constexpr int64_t kCatchNow = 1'768'573'805'000;

DayCatchup catch_state(DayCatchup::Kind k, uint32_t tries = 0) {
  DayCatchup d;
  d.kind = k;
  d.run = "run-1";
  d.tries = tries;
  return d;
}

TEST(DayCatchup, RetryDelaysAndAttemptLimits) {
  struct Case {
    SummaryRefusal::Kind kind;
    uint32_t tries;
    bool rebuild_known;
    int64_t built_ms;
    std::optional<int64_t> delay;  // none: gave up
  };
  const Case cases[] = {
      {SummaryRefusal::older, 0, true, kCatchNow - 70'000, 2'000},
      {SummaryRefusal::older, 0, true, kCatchNow, 61'500},
      {SummaryRefusal::older, 0, true, kCatchNow + 10'000, 65'000},
      {SummaryRefusal::older, 0, false, kCatchNow, 5'000},
      {SummaryRefusal::too_much, 4, false, 0, 2'000},
      {SummaryRefusal::older, 5, true, kCatchNow, std::nullopt},  // the sixth "older"
      {SummaryRefusal::no_answer, 0, false, 0, 5'000},
      {SummaryRefusal::no_answer, 3, false, 0, std::nullopt},  // the fourth
      {SummaryRefusal::unavailable, 2, false, 0, 20'000},
      {SummaryRefusal::other, 2, false, 0, 20'000},
  };
  for (const Case& c : cases) {
    DayCatchup d = catch_state(DayCatchup::Kind::asked, c.tries);
    const auto given_up = day_catchup_on_failure(d, SummaryRefusal{c.kind, "x"}, c.rebuild_known, c.built_ms, kCatchNow);
    SCOPED_TRACE(std::string(summary::summary_refusal_label(c.kind)) + " after " + std::to_string(c.tries));
    if (c.delay) {
      EXPECT_FALSE(given_up);
      EXPECT_EQ(d.kind, DayCatchup::Kind::retry);
      EXPECT_EQ(d.next_ms - kCatchNow, *c.delay);
      EXPECT_EQ(d.tries, c.tries + 1);
    } else {
      ASSERT_TRUE(given_up);
      EXPECT_EQ(d.kind, DayCatchup::Kind::gave_up);
      EXPECT_EQ(*given_up, d.reason_text);
    }
    EXPECT_EQ(d.run, "run-1");
  }
  for (auto k : {DayCatchup::Kind::idle, DayCatchup::Kind::applied, DayCatchup::Kind::gave_up}) {
    DayCatchup d = catch_state(k);
    EXPECT_FALSE(day_catchup_on_failure(d, SummaryRefusal{SummaryRefusal::older, {}}, false, 0, kCatchNow));
    EXPECT_EQ(d, catch_state(k));
  }
}

TEST(DayCatchup, TicksAskAgainOnlyOnALiveConnectionOfTheRun) {
  live::StreamStateRecord stream;
  std::vector<std::string> lines;
  DayCatchupLink link;
  link.stream = &stream;
  link.diag = [&](std::string_view, std::string_view t) { lines.emplace_back(t); };
  stream.state.today = catch_state(DayCatchup::Kind::asked);
  stream.state.today.asked_ms = kCatchNow - 45'000;
  day_catchup_tick(link, kCatchNow);
  EXPECT_EQ(stream.state.today.kind, DayCatchup::Kind::asked);
  day_catchup_tick(link, kCatchNow + 1);
  EXPECT_EQ(stream.state.today.kind, DayCatchup::Kind::retry);
  const int64_t due = stream.state.today.next_ms;
  day_catchup_tick(link, due);  // the connection is down
  EXPECT_EQ(stream.state.today.kind, DayCatchup::Kind::retry);
  stream.state.hello_seen = true;
  stream.state.run = "run-1";
  day_catchup_tick(link, due);
  EXPECT_EQ(stream.state.today.kind, DayCatchup::Kind::want);
  EXPECT_EQ(stream.state.today.tries, 1u);
  EXPECT_EQ(lines, (std::vector<std::string>{"state asked -> retry", "state retry -> want"}));
}

TEST(DayCatchup, OutcomesMoveTheStateAndRaiseTheRefill) {
  live::StreamStateRecord stream;
  std::vector<std::string> lines;
  tape::TapeHandle live = tape::spawn_tape_thread(tape::kLiveTapeBudget, tape::TapeRole::live, {});
  DayCatchupLink link;
  link.stream = &stream;
  link.live_tape = [&](bool) { return &live; };
  link.diag = [&](std::string_view, std::string_view t) { lines.emplace_back(t); };
  stream.state.today = catch_state(DayCatchup::Kind::asked);
  log_day_summary_refusal(link, SummaryRefusal::from_server("unavailable"), false, 0);
  EXPECT_EQ(stream.state.today.kind, DayCatchup::Kind::retry);
  EXPECT_EQ(stream.state.today.reason_text, "the server could not give it (unavailable)");

  summary::Header h;
  h.epoch = "run-1";
  h.built_ms = kCatchNow;
  summary::SummaryApplied a;
  a.refill_from = 1234;
  a.start_ms = 500;
  note_today_summary_applied(link, h, a);
  EXPECT_EQ(stream.state.today.kind, DayCatchup::Kind::applied);
  EXPECT_TRUE(stream.state.resubscribe_core);
  EXPECT_EQ(stream.state.resume_row, 1234u);

  summary::SummaryApplied prev;
  prev.start_ms = 100;
  prev.contracts = 3;
  prev.prints = 7;
  note_previous_day_summary(link, "run-1", prev);
  EXPECT_EQ(stream.state.today.start_ms, 100);
  EXPECT_EQ(stream.state.previous.kind, live::PrevDayCatchup::Kind::applied);
  note_previous_day_summary(link, "run-1", tl::unexpected(std::string("today's summary is not applied yet")));
  EXPECT_EQ(stream.state.previous.kind, live::PrevDayCatchup::Kind::not_needed);
  EXPECT_EQ(stream.state.today.kind, DayCatchup::Kind::applied);
  EXPECT_EQ(lines, (std::vector<std::string>{"refused (unavailable)", "previous day: applied, 3 contracts, 7 prints",
                                             "previous day: refused"}));
  tape::tape_send(live, tape::TapeMessage::of(tape::TapeMessageKind::stop));
}

}  // namespace
}  // namespace kova::replay
