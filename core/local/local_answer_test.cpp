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
    clear_local_kinds();
    register_builtin_tape_kinds();
    register_tape_kind("echo", [](const TapeRequest& r) {
      return LocalAnswer::of(SeenRequest{std::string(r.symbol), r.metric, std::string(r.request.kind)});
    });
    register_device_kind("status", [](const LocalRequest& r) {
      return LocalAnswer::of(std::string(r.kind));
    });
    set_local_tape_source([this] { return tape; });
  }
  void TearDown() override {
    set_local_tape_source(nullptr);
    clear_local_kinds();
  }
  std::shared_ptr<const tape::TapeStore> tape;
};

TEST_F(LocalAnswerTest, TapePreambleAndErrors) {
  // Not started: every tape kind, known or not, waits for the tape.
  EXPECT_EQ(answer_local_request("core:echo").error, kTapeNotRead);
  EXPECT_EQ(answer_local_request("core:nonsense").error, kTapeNotRead);
  // Device kinds need no tape.
  const auto status = answer_local_request("core:status");
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(*status.get<std::string>(), "status");
  EXPECT_EQ(status.get<int>(), nullptr);  // type-checked lookup

  auto ctx = tape::testing::make_context();
  tape = ctx->store;
  EXPECT_EQ(answer_local_request("core:nonsense").error, kUnknownRequest);
  EXPECT_EQ(answer_local_request("core:Echo").error, kUnknownRequest);  // kinds are case-sensitive
  for (const char* path : {"core:echo?symbol=A%2CB&metric=Prints", "echo?symbol=A%2CB&metric=Prints"}) {
    const auto a = answer_local_request(path);
    ASSERT_TRUE(a.ok()) << path;
    EXPECT_EQ(a.get<SeenRequest>()->symbol, "A%2CB");
    EXPECT_EQ(a.get<SeenRequest>()->metric, StrikeGridMetric::net_premium);
  }
  EXPECT_EQ(answer_local_request("core:echo?metric=prints").get<SeenRequest>()->metric,
            StrikeGridMetric::prints);
}

TEST_F(LocalAnswerTest, BuiltinKindsReachTheTape) {
  auto ctx = tape::testing::make_context();
  tape::testing::ingest(*ctx, {tape::testing::feed_print("AAPL", tape::testing::kMinuteUs)});
  tape = ctx->store;
  const auto scan = answer_local_request("core:scan?symbol=AAPL");
  ASSERT_TRUE(scan.get<tape::ScanResult>());
  EXPECT_EQ(scan.get<tape::ScanResult>()->contracts_in_stretch, 1u);
  const auto cover = answer_local_request("core:coverage?symbol=AAPL");
  ASSERT_TRUE(cover.get<tape::TapeCoverage>());
  EXPECT_EQ(cover.get<tape::TapeCoverage>()->newest_print,
            (tape::testing::kEpochUs + tape::testing::kMinuteUs) / 1000);
}

}  // namespace
}  // namespace kova::local
