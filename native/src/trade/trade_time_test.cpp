#include "native/src/trade/trade_time.h"

#include <gtest/gtest.h>

namespace kova::trade {
namespace {

TEST(TradeTime, PortalTimeTexts) {
  const int64_t t = 1'737'124'200;  // 2025-01-17T14:30:00Z
  const std::pair<std::string_view, std::optional<int64_t>> cases[] = {
      {"2025-01-17", std::nullopt},
      {"2025-01-17 14:30", t},
      {"2025-01-17T14:30:00Z", t},
      {"  2025-01-17T14:30:00Z \n", t},
      {"2025-01-17T14:30:07.123456", t + 7},
      {"2025-01-17T14:30:00.123+01:00", t - 3600},
      {"2025-01-17T14:30:00-05:30", t + 5 * 3600 + 30 * 60},
      {"2025-01-17T14:30:00+0130", t - 3600},  // four zone digits: hours only
      {"2025-01-17T24:00:00Z", std::nullopt},
      {"2025-01-17T14:60Z", std::nullopt},
      {"2025-01-17T14:30+1", std::nullopt},
      {"2025-01-17T14:30:00Q", std::nullopt},
      {"2025-01-17X14:30", std::nullopt},
      {"2025-01-17T1:30", std::nullopt},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(std::string(text));
    EXPECT_EQ(parse_datetime_text(text), want);
  }
}

TEST(TradeTime, NewYorkWallClock) {
  const int64_t march = 1'772'461'800;  // 2026-03-02T14:30:00Z, a Monday
  EXPECT_EQ(format_ny_time(march, false), "Mon 2 Mar 09:30");
  EXPECT_EQ(format_ny_time(march, true), "الاثنين 2 مارس 09:30");
  // Summer time: the same UTC hour is one hour later in July.
  EXPECT_EQ(format_ny_time(1'783'002'600, false), "Thu 2 Jul 10:30");  // 2026-07-02T14:30:00Z
  // 03:30 UTC on 1 January is the evening before in New York.
  EXPECT_EQ(format_ny_time(1'767'238'200, false), "Wed 31 Dec 22:30");  // 2026-01-01T03:30:00Z
}

}  // namespace
}  // namespace kova::trade
