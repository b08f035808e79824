// The live side's boot pieces: the device answers as pane models, and the
// replay's readers of the platform (recorded days, minute files) through the
// real HTTPS client against the fake data API.
#include "native/src/main/live_boot.h"

#include <gtest/gtest.h>

#include "core/local/local_answer.h"
#include "core/replay/replay_fetch.h"
#include "core/tape/store.h"
#include "core/tape/tape_coverage.h"
#include "native/src/client/client_fixture.h"

namespace kova {
namespace {

TEST(LiveBootAnswers, DeviceAnswersBecomePaneModelsOrSentences) {
  local::LocalAnswerer answerer;
  local::register_builtin_tape_kinds(answerer);
  answerer.set_tape_source([] { return std::shared_ptr<const tape::TapeStore>(); });
  auto text_of = [](const ModelOrError& r) {
    return std::holds_alternative<Error>(r) ? std::get<Error>(r).text : std::string("<model>");
  };
  EXPECT_EQ(text_of(local_answer_model(answerer, "core:coverage?symbol=SPY")), "The tape is not being read yet.");

  auto store = std::make_shared<tape::TapeStore>(tape::kMinTapeBudget);
  answerer.set_tape_source([store] { return std::shared_ptr<const tape::TapeStore>(store); });
  EXPECT_EQ(text_of(local_answer_model(answerer, "core:nonsense?symbol=SPY")), "Internal error: unknown request.");
  const ModelOrError r = local_answer_model(answerer, "core:coverage?symbol=SPY");
  ASSERT_TRUE(std::holds_alternative<PaneModel>(r)) << text_of(r);
  const PaneModel& m = std::get<PaneModel>(r);
  EXPECT_TRUE(m.holds<tape::TapeCoverage>());  // the answer's own record, not a copy
}

std::string manifest_minute(std::string_view m, uint64_t rows) {
  return R"({"m":")" + std::string(m) + R"(","epoch":"e1","file":")" + std::string(m) +
         R"(-e1.jsonl.gz","rows":)" + std::to_string(rows) + "}";
}

class LiveBootPlatform : public client::ClientFixture {
 protected:
  // 2026-03-09 15:00 New York.
  ManualClock day_clock_{(20'521LL * 86'400 + 19 * 3'600) * 1'000'000};
};

TEST_F(LiveBootPlatform, RecordedSessionsComeFromTheDaysManifests) {
  fakes().data_api().route_handler("GET", "/api/live/day/manifest", [](const testing::RecordedRequest& r) {
    testing::Reply reply;
    if (r.query() == "day=2026-03-06") {
      reply.body = R"({"day":"2026-03-06","minutes":[)" + manifest_minute("1431", 7) + "," +
                   manifest_minute("1430", 5) + "]}";
    } else {
      reply.status = 404;
    }
    return reply;
  });
  auto sessions = recorded_sessions(platform_fetch_bytes("tok.en"), day_clock_);
  ASSERT_TRUE(sessions) << sessions.error().text;
  ASSERT_EQ(sessions->size(), 1u);
  const RecordedSession& s = sessions->front();
  EXPECT_EQ(s.day, "2026-03-06");
  EXPECT_EQ(s.rows, 12u);
  ASSERT_TRUE(s.manifest);
  ASSERT_EQ(s.manifest->minutes.size(), 2u);
  EXPECT_EQ(s.manifest->minutes.front().m, "1430");  // playing order
  EXPECT_EQ(s.last_ms - s.first_ms, 2 * 60'000);
  // Eight days were asked, each with the member's token.
  size_t asked = 0;
  for (const auto& r : fakes().data_api().requests()) {
    if (r.path() != "/api/live/day/manifest") continue;
    ++asked;
    EXPECT_EQ(r.header("authorization"), "Bearer tok.en");
  }
  EXPECT_EQ(asked, 8u);
}

TEST_F(LiveBootPlatform, RecordedSessionsFailWithTheClientsTexts) {
  fakes().data_api().route("GET", "/api/live/day/manifest", testing::Reply{.status = 404});
  auto none = recorded_sessions(platform_fetch_bytes("tok.en"), day_clock_);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text, "The server answered 404.");

  fakes().data_api().route("GET", "/api/live/day/manifest", testing::Reply{.status = 401});
  auto refused = recorded_sessions(platform_fetch_bytes("tok.en"), day_clock_);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, "the session was not accepted");
  EXPECT_EQ(refused.error().kind, ErrorKind::auth);

  // An answer past the manifest limit counts as a failed day.
  fakes().data_api().route("GET", "/api/live/day/manifest",
                           testing::Reply{.body = std::string(replay::kManifestLimit + 1, ' ')});
  auto large = recorded_sessions(platform_fetch_bytes("tok.en"), day_clock_);
  ASSERT_FALSE(large);
  EXPECT_EQ(large.error().text, "The answer was larger than expected.");
}

TEST_F(LiveBootPlatform, MinuteFilesAreFetchedWithRetriesOverHttps) {
  const std::string gz("\x1f\x8b\x08\x00 minute bytes", 18);
  fakes().data_api().route_in_turn("GET", "/api/live/day/file",
                                   {testing::Reply{.status = 500}, testing::Reply{.status = 429},
                                    testing::Reply{.body = gz}});
  const replay::FetchBytes fetch = platform_fetch_bytes("tok.en");
  auto got = replay::fetch_minute_file(fetch, day_clock_, "2026-03-06", "1430-e1.jsonl.gz");
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(*got, gz);
  const auto reqs = fakes().data_api().requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs.back().target, "/api/live/day/file?day=2026-03-06&name=1430-e1.jsonl.gz");

  // 404 is final at once; the pool answers each request once.
  fakes().data_api().route("GET", "/api/live/day/file", testing::Reply{.status = 404});
  auto [requests, replies] = replay::spawn_replay_fetch(fetch, "2026-03-06", day_clock_, 2);
  requests.send(replay::MinuteFileRequest{.index = 4, .tag = 9, .name = "1431-e1.jsonl.gz"});
  auto reply = replies.recv_for(std::chrono::seconds(30));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->index, 4u);
  EXPECT_EQ(reply->tag, 9u);
  ASSERT_FALSE(reply->result);
  EXPECT_EQ(reply->result.error(), 404);
}

}  // namespace
}  // namespace kova
