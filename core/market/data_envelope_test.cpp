#include "core/market/data_envelope.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/json/json.h"
#include "core/time/date_text.h"
#include "testing/fake_clock.h"

namespace kova {
namespace {

boost::json::value envelope_json(std::string_view text) { return *json::parse_strict(text); }

TEST(DataEnvelope, AsOfFromTimeKeysAndObsDates) {
  struct Case {
    const char* answer;
    std::optional<int64_t> want;
  };
  const int64_t base = 1'772'461'800'000;  // 2026-03-02T14:30:00Z
  // 2026-03-06 (standard time) and 2026-03-09 (daylight time) at 16:00 New York.
  const int64_t mar6 = (days_from_civil(2026, 3, 6) * 86'400 + 21 * 3600) * 1000;
  const int64_t mar9 = (days_from_civil(2026, 3, 9) * 86'400 + 20 * 3600) * 1000;
  for (const auto& c : std::vector<Case>{
           {R"({"generated_at":"2026-03-02T14:30:00Z"})", base},
           {R"({"as_of":5,"updated_at":"2026-03-02T09:30:00-05:00"})", base},
           {R"({"as_of":"2026-03-02 09:30:00 EST","trades_as_of":"2026-03-02 14:30:00"})", base},
           {R"({"rows":[{"obs_date":"2026-03-05"},{"obs_date":"2026-03-06T00:00"},"x"]})", mar6},
           {R"({"rows":[{"obs_date":"2026-03-09"}]})", mar9},
           {R"({"rows":[]})", std::nullopt},
           {R"([1,2])", std::nullopt},
       }) {
    EXPECT_EQ(answer_as_of_ms(envelope_json(c.answer)), c.want) << c.answer;
  }
}

TEST(DataEnvelope, StampsChangeSeenAndBound) {
  testing::FakeClock clock;
  DataEnvelopeStore store(clock);
  store.record("core:greeks?symbol=SPY", envelope_json("{}"));
  store.record("live:x", envelope_json("{}"));
  EXPECT_FALSE(store.get("core:greeks?symbol=SPY"));
  store.record("/api/a", envelope_json(R"({"v":1,"generated_at":"2026-03-02T14:30:00Z","stale":true})"));
  const int64_t first = clock.wall_ms();
  clock.advance_ms(1000);
  // Only the time key changed: the content counts as the same.
  store.record("/api/a", envelope_json(R"({"v":1,"generated_at":"2026-03-02T14:31:00Z","stale":true})"));
  auto e = *store.get("/api/a");
  EXPECT_EQ(e.changed_ms, first);
  EXPECT_EQ(e.seen_ms, first + 1000);
  EXPECT_TRUE(e.stale);
  EXPECT_EQ(e.as_of_ms, 1'772'461'860'000);
  clock.advance_ms(1000);
  store.record("/api/a", envelope_json(R"({"v":2})"));
  e = *store.get("/api/a");
  EXPECT_EQ(e.changed_ms, first + 2000);
  EXPECT_FALSE(e.as_of_ms);
  // The legacy feed keeps its earliest expiry.
  clock.advance_ms(1);
  store.record("/api/zqf-flow/x", envelope_json(R"({"data":[{"Expiry Date":"2026-03-20"},{"Expiry Date":"2026-03-13"}]})"));
  EXPECT_EQ(store.get("/api/zqf-flow/x")->earliest_expiry_day, days_from_civil(2026, 3, 13));
  // The 257th path drops the least recently seen.
  for (int i = 0; i < 254; ++i) {  // 256 paths held
    clock.advance_ms(1);
    store.record("push:/p" + std::to_string(i), envelope_json("{}"));
  }
  EXPECT_TRUE(store.get("/api/a"));
  clock.advance_ms(1);
  store.record("push:/last", envelope_json("{}"));
  EXPECT_FALSE(store.get("/api/a"));  // seen before the legacy path
  EXPECT_TRUE(store.get("/api/zqf-flow/x"));
  EXPECT_TRUE(store.get("push:/last"));
}

}  // namespace
}  // namespace kova
