#include "core/time/ny_minute.h"

#include <gtest/gtest.h>

namespace kova {
namespace {

TEST(NyMinute, StampsAroundBothSwitches) {
  struct Case {
    const char* text;
    const char* shown;
  };
  for (const Case& c : std::vector<Case>{
           {"2025-03-14T14:35:00Z", "10:35"},  // daylight time from 9 March 2025
           {"2025-03-08T14:35:00Z", "09:35"},  // the day before the switch
           {"2025-03-09T01:00:00Z", "21:00"},  // the switch day counts whole (no hour rule)
           {"2025-01-10T15:00:00Z", "10:00"},
           {"2025-11-01T15:00:00Z", "11:00"},  // still daylight time
           {"2025-11-02T15:00:00Z", "10:00"},  // standard time from Sunday 2 November
           {"2026-03-08T13:30", "09:30"},      // second Sunday of March 2026 is the 8th
           {"2025-01-10T02:00:00Z", "21:00"},  // wraps into the previous evening
           {"2025-01-10 15:00", "10:00"},      // any byte between the fields
           {"14:35", "\u2013"},
           {"2025-01-1aT15:00", "\u2013"},
           {"2025-01-10T15:0", "\u2013"},
           {"", ""},
       })
    EXPECT_EQ(ny_time_text_from_iso(c.text), c.shown) << c.text;
  EXPECT_EQ(ny_minute_from_iso("+025-01-10T15:00"), 600) << "a sign and three digits";
  EXPECT_FALSE(ny_minute_from_iso("2025-01-10T1\xc3\xa9:00"));
}

}  // namespace
}  // namespace kova
