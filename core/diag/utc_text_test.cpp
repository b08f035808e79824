#include "core/diag/utc_text.h"

#include <gtest/gtest.h>

namespace {

TEST(UtcText, WholeSecondsCountTowardsMinusInfinity) {
  const struct {
    int64_t ms;
    const char* text;
  } cases[] = {
      {0, "1970-01-01 00:00:00Z"},
      {999, "1970-01-01 00:00:00Z"},
      {-1, "1969-12-31 23:59:59Z"},
      {951'782'400'000, "2000-02-29 00:00:00Z"},
      {1'796'412'618'000, "2026-12-04 19:30:18Z"},
      {253'402'300'799'000, "9999-12-31 23:59:59Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ms);
    EXPECT_EQ(kova::format_utc_ms(c.ms), c.text);
  }
}

TEST(UtcText, MillisecondStampOfDiagnosticLines) {
  EXPECT_EQ(kova::format_utc_ms_millis(1'234), "1970-01-01 00:00:01.234Z");
  EXPECT_EQ(kova::format_utc_ms_millis(-1), "1969-12-31 23:59:59.999Z");
  EXPECT_EQ(kova::format_utc_ms_millis(951'782'400'005), "2000-02-29 00:00:00.005Z");
}

}  // namespace
