#include "core/replay/replay_fetch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>

#include "testing/fake_clock.h"

namespace kova::replay {
namespace {

using Answer = tl::expected<std::string, FetchFailure>;

// A fetch that plays a script of answers and records its paths and limits.
struct ScriptedFetch {
  std::mutex mu;
  std::deque<Answer> script;
  std::vector<std::string> paths;
  FetchBytes fn() {
    return [this](std::string_view path, uint64_t limit) -> Answer {
      EXPECT_EQ(limit, kMaxMinuteFileBytes);
      std::lock_guard g(mu);
      paths.emplace_back(path);
      if (script.empty()) return std::string("bytes");
      Answer a = script.front();
      script.pop_front();
      return a;
    };
  }
};

Answer status(uint16_t s) { return tl::unexpected(FetchFailure{s, "x"}); }

TEST(ReplayFetch, RetrySeries) {
  struct Case {
    const char* name;
    std::vector<Answer> script;
    std::vector<int64_t> waits;
    tl::expected<std::string, uint16_t> result;
  };
  const std::vector<Case> cases = {
      {"500 and 429 mixed", {status(500), status(429), status(500), status(429), status(500)},
       {700, 4000, 2100, 8000}, tl::unexpected(uint16_t{500})},
      {"503 three times, then the file", {status(503), status(503), status(503)},
       {700, 1400, 2100}, std::string("bytes")},
      {"always 429", std::vector<Answer>(6, status(429)), {2000, 4000, 6000, 8000, 10000, 12000},
       tl::unexpected(uint16_t{429})},
      {"404 at once", {status(404)}, {}, tl::unexpected(uint16_t{404})},
      {"403 after a 500", {status(500), status(403)}, {700}, tl::unexpected(uint16_t{403})},
      {"64 MiB + 1 (no status)", std::vector<Answer>(4, status(0)), {700, 1400, 2100},
       tl::unexpected(uint16_t{0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ManualClock clock;
    ScriptedFetch fetch;
    fetch.script.assign(c.script.begin(), c.script.end());
    auto r = fetch_minute_file(fetch.fn(), clock, "2026-03-09", "0930-a1.jsonl.gz");
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(clock.sleeps(), c.waits);
    EXPECT_EQ(fetch.paths.front(), "/api/live/day/file?day=2026-03-09&name=0930-a1.jsonl.gz");
  }
}

TEST(ReplayFetch, ThePoolAnswersEveryRequestOnceAndEndsWhenClosed) {
  kova::testing::FakeClock clock;
  ScriptedFetch fetch;
  fetch.script = {status(500)};
  auto [requests, replies] = spawn_replay_fetch(fetch.fn(), "2026-03-09", clock);
  for (uint64_t i = 0; i < 10; ++i) requests.send({i % 5, i, "0930-a1.jsonl.gz"});
  std::set<uint64_t> tags;
  while (tags.size() < 10) {
    if (auto reply = replies.recv_for(std::chrono::milliseconds(20))) {
      EXPECT_EQ(reply->index, reply->tag % 5);
      EXPECT_EQ(reply->result, std::string("bytes"));  // the 500 was retried
      tags.insert(reply->tag);
    } else {
      clock.advance_to_next_wake();
    }
  }
  { auto gone = std::move(requests); }
  EXPECT_FALSE(replies.recv());  // every thread ended: the replies are closed
  EXPECT_EQ(fetch.paths.size(), 11u);
}

}  // namespace
}  // namespace kova::replay
