#include "core/local/local_answer.h"

#include <gtest/gtest.h>

#include "core/tape/tape_coverage.h"
#include "core/tape/tape_scan.h"
#include "core/tape/tape_test_util.h"

namespace kova::local {
namespace {

struct SeenRequest {
  std::string symbol;
  StrikeGridMetric metric;
  std::string kind;
};

class LocalAnswerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    register_builtin_tape_kinds(answerer);
    answerer.register_tape_kind("echo", [](const TapeRequest& r) {
      return LocalAnswer::of(SeenRequest{std::string(r.symbol), r.metric, std::string(r.request.kind)});
    });
    answerer.register_device_kind("status", [](const LocalRequest& r) {
      return LocalAnswer::of(std::string(r.kind));
    });
    answerer.set_tape_source([this] { return tape; });
  }
  LocalAnswerer answerer;
  std::shared_ptr<const tape::TapeStore> tape;
};

TEST_F(LocalAnswerTest, TapePreambleAndErrors) {
  // Not started: every tape kind, known or not, waits for the tape.
  EXPECT_EQ(answerer.answer("core:echo").error, kTapeNotRead);
  EXPECT_EQ(answerer.answer("core:nonsense").error, kTapeNotRead);
  // Device kinds need no tape.
  const auto status = answerer.answer("core:status");
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(*status.get<std::string>(), "status");
  EXPECT_EQ(status.get<int>(), nullptr);  // type-checked lookup

  auto ctx = tape::testing::make_context();
  tape = ctx->store;
  EXPECT_EQ(answerer.answer("core:nonsense").error, kUnknownRequest);
  EXPECT_EQ(answerer.answer("core:Echo").error, kUnknownRequest);  // kinds are case-sensitive
  for (const char* path : {"core:echo?symbol=A%2CB&metric=Prints", "echo?symbol=A%2CB&metric=Prints"}) {
    const auto a = answerer.answer(path);
    ASSERT_TRUE(a.ok()) << path;
    EXPECT_EQ(a.get<SeenRequest>()->symbol, "A%2CB");
    EXPECT_EQ(a.get<SeenRequest>()->metric, StrikeGridMetric::net_premium);
  }
  EXPECT_EQ(answerer.answer("core:echo?metric=prints").get<SeenRequest>()->metric,
            StrikeGridMetric::prints);
}

TEST_F(LocalAnswerTest, BuiltinKindsReachTheTape) {
  auto ctx = tape::testing::make_context();
  tape::testing::ingest(*ctx, {tape::testing::feed_print("AAPL", tape::testing::kMinuteUs)});
  tape = ctx->store;
  const auto scan = answerer.answer("core:scan?symbol=AAPL");
  ASSERT_TRUE(scan.get<tape::ScanResult>());
  EXPECT_EQ(scan.get<tape::ScanResult>()->contracts_in_stretch, 1u);
  const auto cover = answerer.answer("core:coverage?symbol=AAPL");
  ASSERT_TRUE(cover.get<tape::TapeCoverage>());
  EXPECT_EQ(cover.get<tape::TapeCoverage>()->newest_print,
            (tape::testing::kEpochUs + tape::testing::kMinuteUs) / 1000);
}

TEST_F(LocalAnswerTest, AnswerersKeepTheirOwnKindsAndHandlersMayReenter) {
  // A second answerer shares nothing with the first.
  LocalAnswerer other;
  EXPECT_EQ(other.answer("core:status").error, kUnknownRequest);
  EXPECT_EQ(other.answer("core:scan").error, kTapeNotRead);
  // Handlers run outside the table's lock: one may ask its own answerer,
  // or register a kind, without a deadlock.
  answerer.register_device_kind("greeks", [this](const LocalRequest&) {
    answerer.register_device_kind("tquotes", [](const LocalRequest&) { return LocalAnswer::of(2); });
    return answerer.answer("core:status");
  });
  const auto nested = answerer.answer("core:greeks");
  ASSERT_TRUE(nested.get<std::string>());
  EXPECT_EQ(*nested.get<std::string>(), "status");
  EXPECT_EQ(*answerer.answer("core:tquotes").get<int>(), 2);
  EXPECT_EQ(other.answer("core:greeks").error, kUnknownRequest);
}

}  // namespace
}  // namespace kova::local
