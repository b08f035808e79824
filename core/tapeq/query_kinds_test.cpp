#include "core/tapeq/query_kinds.h"

#include <gtest/gtest.h>

#include "core/local/local_answer.h"
#include "core/tapeq/bars.h"
#include "core/tapeq/series.h"
#include "core/tapeq/tapeq_test_util.h"

namespace kova::tapeq {
namespace {

using namespace testing;

TEST(TapeQueryKinds, EveryKindAnswersThroughTheTable) {
  TapeFixture f;
  std::vector<PlainPrint> prints;
  for (uint32_t i = 0; i < 300; ++i)
    prints.push_back(plain_print(i % 3 ? "SPY" : "SPX", 34'200'000'000 + i * 1'500'000,
                                 tape::make_contract_key(kDay + i % 3, i % 2, 95'000 + 1'000 * (i % 11)),
                                 1 + i % 7, 10'000 + 2'500 * (i % 13), i % 3));
  f.add(prints);
  local::LocalAnswerer answerer;
  local::register_builtin_tape_kinds(answerer);
  std::shared_ptr<const tape::TapeStore> store(f.ctx->store);
  answerer.set_tape_source([store] { return store; });
  const char* paths[] = {
      "core:top_prints?symbol=SPY&n=33&min=1.5&since=0",
      "core:by_contract?order=net_premium&n=0",
      "core:prints?symbol=SPY&right=put&side=mid&last=60&n=5&newest=0",
      "core:minute_bars",
      "core:pace?symbol=SPY&win=0",
      "core:second_bars?symbol=SPY&step=5",
      "core:strike_grid?symbol=SPY&win=300&metric=bought",
      "core:strike_grid_at?symbol=SPY&at=1773063000000",
      "core:contract_series?symbol=SPY&expiry=2026-03-09&strike=95&right=c&step=90",
      "core:reference?symbol=SPX&from=-5&to=99999999999999999999",
      "core:activity?secs=300&n=2",
      "core:market_totals",
      "core:unusual?n=10000",
      "core:events?after=-1",
      "core:ticker_totals?symbol=SPY&since=abc&win=day",
      "core:window_totals?symbol=SPY&from=1773063000000&to=0",
      "core:minute_totals?symbol=SPY&from=1773063030000",
      "core:coverage?symbol=SPY",
  };
  for (const char* p : paths) {
    const auto a = answerer.answer(p);
    EXPECT_TRUE(a.ok()) << p << ": " << a.error;
  }
  EXPECT_EQ(answerer.answer("core:contract_series?symbol=SPY&step=60").error,
            "The request names no contract.");
  const auto s = answerer.answer(
      "core:contract_series?symbol=SPY&expiry=2026-03-09&strike=95&right=c&step=90");
  ASSERT_TRUE(s.get<ContractSeries>());
  EXPECT_EQ(s.get<ContractSeries>()->step_secs, 90u);
  // A ticker without rings: the typed answer holds nothing.
  const auto bars = answerer.answer("core:second_bars?symbol=SPY");
  ASSERT_TRUE(bars.get<std::optional<BarsAnswer>>());
  EXPECT_FALSE(*bars.get<std::optional<BarsAnswer>>());
}

}  // namespace
}  // namespace kova::tapeq
