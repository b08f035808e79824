#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "toolkit/text/text_functions.h"
#include "toolkit/text/value_flash.h"

namespace kova::ui {
namespace {

const std::string kLri = "\u2066", kPdi = "\u2069";
const std::string kArabicWord = "\u0633\u0639\u0631";  // three Arabic letters

TEST(IsolateLtrRuns, WrapsNumbersAndLeavesTheRestAlone) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {kArabicWord + " 5,400.50 $", kArabicWord + " " + kLri + "5,400.50" + kPdi + " $"},
      {"10K+", kLri + "10K" + kPdi + "+"},
      {"5m.", kLri + "5m" + kPdi + "."},
      {"--", "--"},
      {kLri + "12" + kPdi + " 7", kLri + "12" + kPdi + " " + kLri + "7" + kPdi},
      {"abc", "abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(isolate_ltr_runs(c.in), c.out) << c.in;
  // A dollar-leading run keeps its sign inside.
  EXPECT_EQ(isolate_ltr_runs("$40"), kLri + "$40" + kPdi);
}

TEST(DirectionMarks, OnlyForRightToLeftText) {
  EXPECT_EQ(lrm_prefix_arabic("abc"), "abc");
  EXPECT_EQ(lrm_prefix_arabic(kArabicWord), "\u200E" + kArabicWord);
  EXPECT_EQ(fsi_wrap_arabic(kArabicWord), "\u2068" + kArabicWord + "\u2069");
  EXPECT_EQ(fsi_wrap_arabic("12"), "12");
}

TEST(LooksNumeric, Table) {
  struct Case {
    std::string text;
    bool numeric;
  } cases[] = {
      {" \u221212.5", true}, {"\u2265 3", true},           {"$40", true}, {"", false}, {"+", false},
      {"abc", false},        {"12 " + kArabicWord, false},
      {"\xC0\xB5", false},  // an overlong form of 5 is no digit
      {"5\xE0\x98\xB0", true},  // nor an overlong Arabic letter a letter
  };
  for (const auto& c : cases) EXPECT_EQ(looks_numeric(c.text), c.numeric) << c.text;
}

TEST(EllipsizeToWidth, KeepsTheBudgetInCharacters) {
  EXPECT_EQ(ellipsize_to_width("abcdefghijk", 58, 10), "abcdefghi\u2026");
  EXPECT_EQ(ellipsize_to_width("abcdefghij", 58, 10), "abcdefghij");
  EXPECT_EQ(ellipsize_to_width("abc", 5, 10), "\u2026");
  EXPECT_EQ(ellipsize_to_width(kArabicWord + kArabicWord, 5.8f * 3, 10),
            "\u0633\u0639\u2026\u200F");
}

TEST(NumberFormats, CompactAndGrouped) {
  EXPECT_EQ(fmt_compact_kmb(1'260'000), "1.3M");
  EXPECT_EQ(fmt_compact_kmb(-2'600), "-3K");
  EXPECT_EQ(fmt_compact_kmb(999), "999");
  EXPECT_EQ(fmt_compact_kmb(3e9), "3.00B");
  for (double bad : {INFINITY, -INFINITY, NAN}) EXPECT_EQ(fmt_compact_kmb(bad), "\u2013") << bad;
  EXPECT_EQ(fmt_grouped_decimals(1234567.891, 2), "1,234,567.89");
  EXPECT_EQ(fmt_grouped_decimals(-0.001, 2), "0.00");
  EXPECT_EQ(fmt_grouped_decimals(-5, 0), "-5");
  EXPECT_EQ(fmt_grouped_decimals(123, 0), "123");
}

TEST(NumberFormats, NewYorkClock) {
  EXPECT_EQ(fmt_hhmm_ny(0), "19:00");
  EXPECT_EQ(fmt_hhmm_ny(1'718'454'600'000), "08:30");  // 2024-06-15 12:30 UTC, daylight time
  EXPECT_EQ(fmt_hhmm_ny(1'704'112'200'000), "07:30");  // 2024-01-01 12:30 UTC, standard time
  EXPECT_EQ(fmt_hhmm_ny(1'710'054'000'000),
            "03:00");  // 2024-03-10 07:00 UTC, the first daylight minute
  EXPECT_EQ(fmt_hhmm_ny(1'730'613'600'000),
            "01:00");  // 2024-11-03 06:00 UTC, back to standard time
  EXPECT_EQ(fmt_hhmm_ny(-1), "18:59");
  // The very first instant: -292275055-05-16 16:47 UTC, daylight time.
  EXPECT_EQ(fmt_hhmm_ny(std::numeric_limits<int64_t>::min()), "12:47");
}

TEST(ValueChangeFlash, FlashesOnChangeAndFades) {
  const Instant t0 = Instant{} + std::chrono::hours(1);
  using std::chrono::milliseconds;
  EXPECT_EQ(value_change_flash("cell-a", 10, t0), (Flash{0, 0}));
  EXPECT_EQ(value_change_flash("cell-a", 11, t0 + milliseconds(200)), (Flash{1, 1.0f}));
  EXPECT_EQ(value_change_flash("cell-a", 11, t0 + milliseconds(600)), (Flash{1, 0.5f}));
  EXPECT_EQ(value_change_flash("cell-a", 11, t0 + milliseconds(1000)), (Flash{0, 0}));
  EXPECT_EQ(value_change_flash("cell-a", 9, t0 + milliseconds(1100)).direction, -1);
  EXPECT_EQ(value_change_flash("cell-a", 9, t0 + milliseconds(1000)), (Flash{-1, 1.0f}));
  EXPECT_EQ(value_change_flash("cell-b", std::nan(""), t0), (Flash{0, 0}));
  EXPECT_EQ(value_change_flash("cell-b", 5, t0 + milliseconds(10)),
            (Flash{0, 0}));  // NaN never starts one
}

TEST(ValueChangeFlash, IdleCellsAreSweptOnceTheMapIsLarge) {
  const Instant t0 = Instant{} + std::chrono::hours(5);
  for (int i = 0; i < 6001; ++i) value_change_flash("sweep-" + std::to_string(i), 1, t0);
  EXPECT_GT(value_flash_entries(), 6000u);
  value_change_flash("fresh", 1, t0 + std::chrono::seconds(61));
  EXPECT_LT(value_flash_entries(), 100u);
}

}  // namespace
}  // namespace kova::ui
