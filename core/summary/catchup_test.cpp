#include "core/summary/catchup.h"

#include <gtest/gtest.h>

#include "testing/day_summary_encoder.h"
#include "core/tape/journal.h"
#include "core/tape/tape_test_util.h"

namespace kova::summary {
namespace {

TEST(SummaryCatchup, RefusalTextsAndLabels) {
  struct Case {
    SummaryRefusal refusal;
    const char* label;
    std::string text;
  };
  const std::vector<Case> cases = {
      {SummaryRefusal::from_tape("it is older than the prints already held"), "older",
       "it is older than the prints already held"},
      {SummaryRefusal::from_tape("too much arrived while it was built"), "too_much",
       "too much arrived while it was built"},
      {{SummaryRefusal::no_answer, ""}, "no_answer", "no answer from the server"},
      {SummaryRefusal::from_server("busy"), "unavailable", "the server could not give it (busy)"},
      {{SummaryRefusal::unreadable, "not a day summary"}, "unreadable",
       "it could not be read (not a day summary)"},
      {SummaryRefusal::from_tape("it is of another day"), "other", "it is of another day"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(summary_refusal_label(c.refusal.kind), c.label);
    EXPECT_EQ(day_catchup_state_text(c.refusal), c.text);
  }
  // Server texts are redacted and cut to 200 characters.
  const std::string token = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.abcdefghij";
  auto r = SummaryRefusal::from_server("denied " + token + " " + std::string(300, 'x'));
  EXPECT_EQ(r.detail.find(token), std::string::npos);
  EXPECT_EQ(r.detail.size(), 200u);
  std::string arabic;
  for (int i = 0; i < 100; ++i) arabic += "\xd8\xa7";
  EXPECT_EQ(SummaryRefusal::from_server(std::string(150, 'x') + arabic).detail.size(),
            250u);  // 200 characters, none cut in half
}

TEST(SummaryCatchup, FramesBecomeJobsOrUnreadableRefusals) {
  ManualClock clock;
  testing::SummaryParts parts;
  parts.header = testing::standard_header(R"(,"which":"previous")");
  auto job = read_day_summary(testing::summary_frame(parts), clock);
  ASSERT_TRUE(job);
  EXPECT_EQ(job->which, SummaryDay::previous);
  // A body that does not inflate is unreadable, also when the header said previous.
  auto frame = testing::summary_frame(parts);
  frame.back() ^= 0xFF;
  frame.push_back(0xFF);
  auto bad = read_day_summary(frame, clock);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, SummaryRefusal::unreadable);
}

TEST(SummaryCatchup, TodaysJobLogsItsOutcomeOnTheTape) {
  ManualClock clock;
  auto ctx = tape::testing::make_context();
  tape::note_server_run(*ctx, "run-1");
  begin_capture(*ctx, "run-1");
  SummaryJob job;
  job.summary.header.day = "2026-03-09";
  job.summary.header.epoch = "run-1";
  job.summary.header.built_ms = tape::testing::kEpochUs / 1000 + 36'000'000;
  job.summary.header.complete = true;
  auto applied = on_today_summary(*ctx, job, clock);
  ASSERT_TRUE(applied);
  EXPECT_FALSE(ctx->capture);
  auto events = tape::tape_events_since(*ctx->store, 0);
  ASSERT_TRUE(std::holds_alternative<tape::SummaryAppliedEvent>(events.back().data));
  EXPECT_TRUE(std::get<tape::SummaryAppliedEvent>(events.back().data).complete);

  job.summary.header.epoch = "run-2";
  auto refused = on_today_summary(*ctx, job, clock);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), SummaryRefusal::from_tape("it was built by another run of the server"));
  events = tape::tape_events_since(*ctx->store, 0);
  EXPECT_EQ(std::get<tape::SummaryRefusedEvent>(events.back().data).reason,
            "it was built by another run of the server");

  job.summary.header.epoch = "run-1";
  job.summary.header.which = "previous";
  auto previous = on_previous_day_summary(*ctx, job);
  ASSERT_FALSE(previous);
  EXPECT_EQ(previous.error(), "today's summary is not applied yet");
}

}  // namespace
}  // namespace kova::summary
