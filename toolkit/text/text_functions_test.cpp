#include <gtest/gtest.h>
#include <unicode/ubidi.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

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

// The order a reader sees, by ICU's bidi algorithm: the paragraph direction
// from the first strong letter (as the shaper resolves it), direction
// controls removed.
struct Visual {
  std::string text;
  bool rtl = false;
};
Visual icu_visual(const std::string& logical) {
  UErrorCode err = U_ZERO_ERROR;
  std::vector<UChar> u16(logical.size() + 1);
  int32_t n = 0;
  u_strFromUTF8(u16.data(), int32_t(u16.size()), &n, logical.data(), int32_t(logical.size()), &err);
  UBiDi* bidi = ubidi_open();
  ubidi_setPara(bidi, u16.data(), n, UBIDI_DEFAULT_LTR, nullptr, &err);
  std::vector<UChar> shown(size_t(n) * 2 + 1);
  const int32_t m = ubidi_writeReordered(bidi, shown.data(), int32_t(shown.size()), UBIDI_REMOVE_BIDI_CONTROLS, &err);
  Visual v;
  v.rtl = (ubidi_getParaLevel(bidi) & 1) != 0;
  ubidi_close(bidi);
  std::string out(size_t(m) * 4 + 1, '\0');
  int32_t len = 0;
  u_strToUTF8(out.data(), int32_t(out.size()), &len, shown.data(), m, &err);
  out.resize(size_t(len));
  EXPECT_TRUE(U_SUCCESS(err)) << u_errorName(err);
  // The marks the shaper draws as nothing are not part of what is read.
  for (const std::string mark : {"\u200E", "\u200F"})
    for (size_t at; (at = out.find(mark)) != std::string::npos;) out.erase(at, mark.size());
  v.text = out;
  return v;
}

// An Arabic word as it appears on screen: its letters in reverse.
std::string shown_rtl(const std::string& word) {
  std::u32string cps;
  for (size_t i = 0; i < word.size();) {
    UChar32 c;
    U8_NEXT(word.data(), i, int32_t(word.size()), c);
    cps.push_back(char32_t(c));
  }
  std::string out;
  for (auto it = cps.rbegin(); it != cps.rend(); ++it) {
    char buf[4];
    int32_t k = 0;
    U8_APPEND_UNSAFE(buf, k, UChar32(*it));
    out.append(buf, size_t(k));
  }
  return out;
}

TEST(IsolateLatinRuns, ArabicSentencesReadRightToLeftWithTheLatinWordsIntact) {
  const std::string welcome = "\u0645\u0631\u062d\u0628\u0627\u064b", you = "\u0628\u0643",
                    in = "\u0641\u064a", platform = "\u0645\u0646\u0635\u0629", no = "\u0644\u0627",
                    takes = "\u062a\u062a\u062d\u0645\u0644", index = "\u0645\u0624\u0634\u0631",
                    today = "\u0627\u0644\u064a\u0648\u0645";
  const std::string fsi = "\u2068";
  struct Case {
    std::string logical, isolated, visual;
  } cases[] = {
      // A Latin word at the end of the sentence, before the full stop.
      {welcome + " " + you + " " + in + " " + platform + " KOVA.",
       welcome + " " + you + " " + in + " " + platform + " " + fsi + "KOVA" + kPdi + ".",
       ".KOVA " + shown_rtl(platform) + " " + shown_rtl(in) + " " + shown_rtl(you) + " " + shown_rtl(welcome)},
      // A sentence that starts with a Latin word still reads right to left.
      {"KOVA " + no + " " + takes + ".", fsi + "KOVA" + kPdi + " " + no + " " + takes + ".",
       "." + shown_rtl(takes) + " " + shown_rtl(no) + " KOVA"},
      // Several words, signs and a number make one run.
      {index + " S&P 500 " + today, index + " " + fsi + "S&P 500" + kPdi + " " + today,
       shown_rtl(today) + " S&P 500 " + shown_rtl(index)},
      {platform + " Kova Terminal, " + today, platform + " " + fsi + "Kova Terminal" + kPdi + ", " + today,
       shown_rtl(today) + " ,Kova Terminal " + shown_rtl(platform)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logical);
    const std::string isolated = isolate_latin_runs(c.logical);
    EXPECT_EQ(isolated, c.isolated);
    const Visual v = icu_visual(isolated);
    EXPECT_TRUE(v.rtl);
    EXPECT_EQ(v.text, c.visual);
  }
  // The left-to-right mark alone splits such a sentence: its Arabic words
  // come out in the wrong order around the Latin word.
  EXPECT_NE(icu_visual(lrm_prefix_arabic(cases[1].logical)).text, cases[1].visual);

  // Left alone: text without Arabic, Arabic without Latin, and what an
  // isolate already holds.
  for (const std::string& same : {std::string("Welcome to KOVA."), platform + " 12.5%",
                                 platform + " " + kLri + "KOVA 5" + kPdi, std::string("")}) {
    EXPECT_EQ(isolate_latin_runs(same), same);
  }
  // Each line is a paragraph of its own.
  EXPECT_EQ(isolate_latin_runs(platform + " AB\nCD " + platform),
            platform + " " + fsi + "AB" + kPdi + "\n" + fsi + "CD" + kPdi + " " + platform);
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
