#include "core/market/coverage_notes.h"

#include <gtest/gtest.h>

#include "core/market/market_test_support.h"

#include "core/time/date_text.h"
#include "core/time/market_calendar.h"

namespace kova {
namespace {

TEST(CoverageNotes, TapeCaptionColoursAndPieces) {
  tape::TapeCoverage s;
  EXPECT_EQ(tape_coverage_note(s, 0, false).text, "Not watched yet");
  int64_t now = market_test::ny_ms(2026, 3, 10, 11, 0);
  s.since = market_test::ny_ms(2026, 3, 10, 9, 31);
  s.complete = true;
  CoverageNote complete = tape_coverage_note(s, now, false);
  EXPECT_EQ(complete.text, "Complete since 09:31 NY");
  EXPECT_EQ(complete.rgb[0], 77);
  s.complete = false;
  CoverageNote counted = tape_coverage_note(s, now, false);
  EXPECT_EQ(counted.text, "Counted since 09:31 NY");
  EXPECT_EQ(counted.rgb[0], 255) << "no floor and no day summary is partial";
  s.floor_usd = 1000;
  EXPECT_EQ(tape_coverage_note(s, now, false).rgb[0], 178);
  s.skipped = 12345;
  s.gaps = {{1}, {2}, {4}, {5}};
  s.gap_total = 6;
  CoverageNote partial = tape_coverage_note(s, now, false);
  EXPECT_EQ(partial.text,
            "Counted since 09:31 NY · prints ≥ $1K only · 12,345 prints skipped · single prints "
            "from this terminal's start · 4 gap(s)");
  s.gap_total = 3;
  EXPECT_NE(tape_coverage_note(s, now, true).text.find("2 فجوة"), std::string::npos);
  s.filling = true;
  EXPECT_EQ(tape_coverage_note(s, now, true).text, "يُملأ اليوم… · محتسب منذ 09:31 بتوقيت نيويورك");
}

TEST(CoverageNotes, DaySummaryAgainstTheSession) {
  tape::DaySummaryCover reaching{false, 0, market_test::ny_ms(2026, 3, 10, 4, 0),
                                 market_test::ny_ms(2026, 3, 10, 10, 15), 0};
  std::string base =
      "today's regular session from 09:30, with the overnight session since 04:00 NY to 10:15 "
      "NY from the server's day summary (totals)";
  EXPECT_EQ(day_summary_coverage_note(reaching, market_test::ny_ms(2026, 3, 10, 17, 0), false),
            base + "; the regular session closed at 16:00");
  EXPECT_EQ(day_summary_coverage_note(reaching, market_test::ny_ms(2026, 3, 10, 20, 15), false), base);
  // Overnight only, on a half day after its 13:00 close.
  tape::DaySummaryCover overnight{false, 0, market_test::ny_ms(2026, 11, 26, 20, 0),
                                  market_test::ny_ms(2026, 11, 27, 9, 0), 0};
  EXPECT_EQ(day_summary_coverage_note(overnight, market_test::ny_ms(2026, 11, 27, 14, 0), false),
            "today's regular session recorded on this device from 09:30 to its 13:00 close; "
            "before it the overnight session since 20:00 NY to 09:00 NY from the server's day "
            "summary (totals)");
  EXPECT_TRUE(day_summary_coverage_note(overnight, market_test::ny_ms(2026, 11, 27, 8, 0), false)
                  .ends_with("; the regular session opens at 09:30"));
  tape::DaySummaryCover late{false, 0, market_test::ny_ms(2026, 3, 10, 10, 0),
                             market_test::ny_ms(2026, 3, 10, 11, 0), 1};
  EXPECT_TRUE(day_summary_coverage_note(late, market_test::ny_ms(2026, 3, 11, 11, 0), false)
                  .starts_with("today's regular session since 10:00 NY only"));
}

TEST(CoverageNotes, DeviceSourceNote) {
  std::string asked;
  auto provenance = [&](std::string_view t) -> std::optional<PriceProvenance> {
    asked = std::string(t);
    if (t == "SPX") return PriceProvenance{PriceProvenanceKind::live, 1000};
    if (t == "SPY") return PriceProvenance{PriceProvenanceKind::chain, 2000};
    return std::nullopt;
  };
  DeviceSourceNote greeks = device_source_note("core:greeks?symbol=SPX&strikes=20", 5000,
                                               std::nullopt, provenance);
  EXPECT_EQ(asked, "SPX");
  EXPECT_EQ(greeks.age_ms, 4000u);
  EXPECT_TRUE(greeks.note.starts_with("worked out on this computer from the live price"));
  EXPECT_FALSE(device_source_note("core:greeks?symbol=QQQ", 5000, {}, provenance).age_known);
  DeviceSourceNote snapshot = device_source_note("core:greeks?symbol=SPY", 5000, {}, provenance);
  EXPECT_EQ(snapshot.age_ms, 3000u);
  EXPECT_TRUE(snapshot.note.starts_with("the live greeks are not running"));
  DeviceSourceNote tape = device_source_note("core:pace?symbol=SPX", 5000, std::nullopt, provenance);
  EXPECT_TRUE(tape.age_known);
  EXPECT_EQ(tape.age_ms, 0u);
  EXPECT_EQ(device_source_note("core:pace", 5000, 3'000'999, provenance).age_ms, 2000u);
}

}  // namespace
}  // namespace kova
