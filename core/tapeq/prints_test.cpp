#include "core/tapeq/prints.h"

#include <gtest/gtest.h>

#include "core/local/local_answer.h"
#include "core/tapeq/tapeq_test_util.h"

namespace kova::tapeq {
namespace {

using namespace testing;

constexpr uint64_t kPrintsOpen = 9 * kHourUs + 30 * kMinuteUs;
const uint64_t kPrintsCall = tape::make_contract_key(kExpiry, false, 100'000);
const uint64_t kPrintsPut = tape::make_contract_key(kExpiry, true, 100'000);

int64_t at_ms(uint64_t offset) { return (kEpochUs + static_cast<int64_t>(offset)) / 1000; }

TEST(TapeTopPrints, LimitsAndTheFastPath) {
  TapeFixture f;
  std::vector<PlainPrint> prints;
  for (uint32_t i = 0; i < 100; ++i)
    prints.push_back(plain_print(i % 2 ? "SPY" : "QQQ", kPrintsOpen + i * 1'000'000, kPrintsCall,
                                 1 + i, 10'000));
  f.add(prints);
  auto a = tape_top_prints(f.store(), "", 0, std::nullopt, 0);
  ASSERT_EQ(a.prints.size(), 1u);
  EXPECT_EQ(a.prints[0].size, 100u);
  EXPECT_EQ(a.matched, 100u);
  a = tape_top_prints(f.store(), "", 0, std::nullopt, 1000);
  EXPECT_EQ(a.prints.size(), 100u);
  // 33 forces the row walk; the answer is the same ranking.
  a = tape_top_prints(f.store(), "SPY", 0, std::nullopt, 33);
  ASSERT_EQ(a.prints.size(), 33u);
  EXPECT_EQ(a.matched, 50u);
  EXPECT_EQ(a.prints[32].size, 100u - 64);
  // A since before the epoch reads as the day's start.
  a = tape_top_prints(f.store(), "SPY", 0, 0, 10);
  EXPECT_EQ(a.prints[0].size, 100u);
  EXPECT_EQ(a.matched, 50u);
  // min and since filter what is matched.
  a = tape_top_prints(f.store(), "SPY", 9'000.0, at_ms(kPrintsOpen + 50'000'000), 10);
  EXPECT_EQ(a.matched, 6u);  // sizes 90 to 100 at $1: $9,000 to $10,000
  a = tape_top_prints(f.store(), "NOPE", 0, std::nullopt, 10);
  EXPECT_TRUE(a.prints.empty());
  EXPECT_EQ(a.matched, 0u);
}

TEST(TapeTopPrints, TiesRankByCodeThenSequence) {
  TapeFixture f;
  auto p = [&](uint8_t code, uint32_t seq) {
    auto x = plain_print("SPY", kPrintsOpen, kPrintsCall, 5, 10'000);
    x.code8 = code;
    x.seq = seq;
    return x;
  };
  f.add({p(3, 1), p(1, 9), p(1, 4), p(2, 2)});
  for (uint64_t n : {4u, 40u}) {
    const auto a = tape_top_prints(f.store(), "SPY", n == 40 ? 1.0 : 0.0, std::nullopt, n);
    ASSERT_EQ(a.prints.size(), 4u);
    EXPECT_EQ(a.prints[0].sequence, 4u);
    EXPECT_EQ(a.prints[1].sequence, 9u);
    EXPECT_EQ(a.prints[2].sequence, 2u);
    EXPECT_EQ(a.prints[3].sequence, 1u);
  }
}

class TapePrintsBetween : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<PlainPrint> prints;
    for (uint32_t i = 0; i < 3'000; ++i)
      prints.push_back(plain_print("SPY", kPrintsOpen + i * 1'000'000, i % 2 ? kPrintsPut : kPrintsCall,
                                   1 + i % 10, 10'000 + i % 3, i % 3));
    f.add(prints);
  }
  PrintsAnswer ask(std::string_view query) {
    const std::string path = "core:prints?" + std::string(query);
    const auto req = local::parse_core_path(path);  // borrows from `path`
    auto q = local::prints_query_from_args(req.args, tape_as_of(f.store()));
    EXPECT_TRUE(q.has_value());
    return tape_prints_between(f.store(), "SPY", q->from_ms, q->to_ms, q->filter);
  }
  TapeFixture f;
};

TEST_F(TapePrintsBetween, FiltersAndLimits) {
  const std::string from = std::to_string(at_ms(kPrintsOpen + 10'000'000));
  const std::string to = std::to_string(at_ms(kPrintsOpen + 20'000'000));
  auto a = ask("from=" + from + "&to=" + to);
  ASSERT_EQ(a.prints.size(), 10u);  // the print at "to" is left out, the one at "from" kept
  EXPECT_EQ(a.prints.front().time_ms, at_ms(kPrintsOpen + 10'000'000));
  EXPECT_EQ(a.prints.back().time_ms, at_ms(kPrintsOpen + 19'000'000));

  a = ask("");
  EXPECT_EQ(a.prints.size(), 2'000u);
  EXPECT_EQ(a.matched, 3'000u);
  EXPECT_EQ(a.prints.back().time_ms, at_ms(kPrintsOpen + 2'999'000'000));
  a = ask("newest=0&n=5");
  ASSERT_EQ(a.prints.size(), 5u);
  EXPECT_EQ(a.prints.front().time_ms, at_ms(kPrintsOpen));
  a = ask("n=1000000");
  EXPECT_EQ(a.prints.size(), 3'000u);

  struct Case {
    const char* query;
    uint64_t matched;
  } cases[] = {
      {"right=put", 1'500},  {"right=c", 1'500},   {"side=bought", 1'000}, {"side=bid", 3'000},
      {"min=0.004", 3'000},  {"min=100.004", 3'000}, {"min=100.006", 2'900}, {"size=10", 300},       {"last=0", 2},
      {"last=7200", 3'000},  {"expiry=2026-03-18&strike=100&right=put", 1'500},
      {"expiry=2026-03-18&strike=105&right=put", 0},  {"expiry=2026-03-19", 0},
  };
  for (const auto& c : cases) {
    a = ask(c.query);
    EXPECT_EQ(a.matched, c.matched) << c.query;
    for (const auto& p : a.prints) {
      if (std::string_view(c.query) == "right=put") {
        EXPECT_TRUE(p.is_put);
      }
      if (std::string_view(c.query) == "side=bought") {
        EXPECT_EQ(p.side, 0);
      }
    }
  }
  // A contract the ticker never traded: nothing, with the ticker's coverage.
  a = ask("expiry=2026-03-18&strike=105&right=put");
  EXPECT_TRUE(a.coverage.newest_print.has_value());
}

TEST_F(TapePrintsBetween, AnsweredThroughTheLocalTable) {
  local::LocalAnswerer answerer;
  local::register_builtin_tape_kinds(answerer);
  std::shared_ptr<const tape::TapeStore> store(f.ctx->store);
  answerer.set_tape_source([store] { return store; });
  auto answer = answerer.answer("core:prints?symbol=SPY&n=3&right=x");
  EXPECT_EQ(answer.error, "The right must be \"call\" or \"put\".");
  answer = answerer.answer("core:prints?symbol=SPY&n=3");
  ASSERT_TRUE(answer.get<PrintsAnswer>());
  EXPECT_EQ(answer.get<PrintsAnswer>()->prints.size(), 3u);
  answer = answerer.answer("core:top_prints?symbol=SPY&n=2&min=abc");
  ASSERT_TRUE(answer.get<TopPrints>());
  EXPECT_EQ(answer.get<TopPrints>()->prints.size(), 2u);
}

}  // namespace
}  // namespace kova::tapeq
