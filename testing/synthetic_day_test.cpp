#include "testing/synthetic_day.h"

#include <gtest/gtest.h>

#include <tuple>

#include "core/feed/wire_frame.h"
#include "core/tape/store.h"
#include "testing/gateway_frames.h"

namespace kova::testing {
namespace {

// The decoded prints the benchmarks ingest are the ones a JSON frame of the
// same day decodes to, and the time stretch moves with the options.
TEST(SyntheticDay, FeedPrintsEqualTheDecodedJsonFrame) {
  const SyntheticDay day =
      make_synthetic_day({.seed = 9, .tickers = 40, .prints = 2'000, .from_us = 43'000'000'000,
                          .span_us = 300'000'000});
  const auto prints = synthetic_feed_prints(day);
  TapeFrameEncoder json(day, TapeWireFormat::json, false);
  const auto decoded = feed::decode_json_tape_frame(json.encode(day.prints, {}));
  ASSERT_TRUE(decoded);
  ASSERT_EQ(prints.size(), decoded->prints.size());
  const int64_t from = tape::tape_day_epoch_us(day.day) + 43'000'000'000;
  for (size_t i = 0; i < prints.size(); ++i) {
    const auto& x = prints[i];
    const auto& y = decoded->prints[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(std::tie(x.identity, x.ticker, x.contract, x.time_us, x.expiry_day, x.dte, x.right,
                       x.side, x.size, x.premium_cents, x.oi, x.trade_condition, x.trade_sequence,
                       x.trade_exchange, x.n, x.price, x.strike, x.bid, x.ask),
              std::tie(y.identity, y.ticker, y.contract, y.time_us, y.expiry_day, y.dte, y.right,
                       y.side, y.size, y.premium_cents, y.oi, y.trade_condition, y.trade_sequence,
                       y.trade_exchange, y.n, y.price, y.strike, y.bid, y.ask));
    if (!day.prints[i].repeated) EXPECT_LT(x.time_us, from + 300'000'000);
    EXPECT_GE(x.time_us, from - 300'000'000);  // late prints reach 5 minutes back
  }
}

}  // namespace
}  // namespace kova::testing
