#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/text/bilingual.h"
#include "core/text/client_order_id.h"
#include "core/text/date_prefix.h"
#include "core/text/duration_text.h"
#include "core/text/market_labels.h"
#include "core/text/query_text.h"
#include "core/text/symbol_text.h"
#include "core/text/utf8.h"
#include "core/text/white_space.h"

namespace kova {
namespace {

TEST(PercentEncodeQuery, KeepsOnlyUnreservedBytes) {
  EXPECT_EQ(percent_encode_query("SPX,QQQ"), "SPX%2CQQQ");
  EXPECT_EQ(percent_encode_query("a b"), "a%20b");
  EXPECT_EQ(percent_encode_query("\xC3\xA9"), "%C3%A9");
  EXPECT_EQ(percent_encode_query("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(percent_encode_query("a&b=c/d%+?#"), "a%26b%3Dc%2Fd%25%2B%3F%23");
  EXPECT_EQ(percent_encode_query(std::string("\0\xFF", 2)), "%00%FF");
}

TEST(RequestPathSafe, RefusesHiddenStepsBackslashesAndControls) {
  const std::pair<std::string_view, bool> cases[] = {
      {"/api/terminal/trade/order", true},
      {"/api/q?sym=SPX%2CQQQ&x=%20", true},
      {"/api/a..b", false},
      {"/api/%2e%2e/auth/logout", false},
      {"/api/%2E%2e/auth", false},
      {"/api/.%2e/auth", false},
      {"/api/%252e%252e/auth", false},  // encoded twice
      {"/api/a%2fb", false},
      {"/api/a%2Fb", false},
      {"/api/a\\b", false},
      {"/api/a%5cb", false},
      {"/api/a%0ab", false},
      {"/api/a\x7f" "b", false},
      {"/api/a%zz", true},  // not an escape
      {"/api/a%", true},
      {"/api/a//b", false},
      {"/api/a@b", false},
      {"/api/a#b", false},
      {"/api/a b", false},
      {"/api/a%2eb", false},
      {"/api/q?x=a%40b", true},  // an encoded value may hold "@"
  };
  for (const auto& [path, want] : cases) EXPECT_EQ(request_path_safe(path), want) << path;
  EXPECT_FALSE(request_path_safe(std::string_view("/api/a\0b", 8)));
  EXPECT_TRUE(platform_path_safe("/api/news/feed?limit=60"));
  EXPECT_FALSE(platform_path_safe("/apix/news"));
  EXPECT_FALSE(platform_path_safe("/news/feed"));
}

TEST(Durations, ShortForms) {
  struct Case {
    int64_t ms;
    std::string en, ar;
  } cases[] = {
      {9999, "10.0 s", "10.0 ث"}, {10000, "10 s", "10 ث"},       {119999, "119 s", "119 ث"},
      {120000, "2 min", "2 د"},   {7199999, "119 min", "119 د"}, {7200000, "2 h", "2 س"},
      {-5, "0.0 s", "0.0 ث"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    EXPECT_EQ(format_duration_short(c.ms), c.en);
    EXPECT_EQ(format_duration_short_lang(c.ms, Lang::en), c.en);
    EXPECT_EQ(format_duration_short_lang(c.ms, Lang::ar), c.ar);
  }
}

TEST(Durations, AlertTexts) {
  struct Case {
    int64_t ms;
    std::string en, ar;
  } cases[] = {
      {999, "under a second", "أقل من ثانية"},
      {-10, "under a second", "أقل من ثانية"},
      {1001, "2 s", "2 ث"},
      {60000, "60 s", "60 ث"},
      {90000, "90 s", "90 ث"},
      {120000, "2 min", "2 د"},
      {150000, "150 s", "150 ث"},
      {3600000, "1 h", "1 س"},
      {3660000, "61 min", "61 د"},
      {5400000, "90 min", "90 د"},
      {7200000, "2 h", "2 س"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    EXPECT_EQ(duration_text(c.ms, Lang::en), c.en);
    EXPECT_EQ(duration_text(c.ms, Lang::ar), c.ar);
  }
}

TEST(SymbolText, AsciiCaseLeavesOtherBytesAlone) {
  EXPECT_EQ(ascii_upper_text("spx.w ß é"), "SPX.W ß é");
  EXPECT_EQ(ascii_lower_text("A@B.Co \xC3\x89"), "a@b.co \xC3\x89");
  EXPECT_EQ(ascii_lower('Z'), 'z');
  EXPECT_EQ(ascii_lower('['), '[');
}

TEST(SymbolText, CleaningAndRoots) {
  EXPECT_EQ(collapse_whitespace_upper("  spx   weekly\u3000 x \n"), "SPX WEEKLY X");
  EXPECT_EQ(collapse_whitespace_upper("straße"), "STRASSE");
  EXPECT_EQ(collapse_whitespace_upper(" \t "), "");
  EXPECT_EQ(to_upper_text("a\xFF"
                          "b"),
            "A\xFF"
            "B");  // stray bytes survive

  EXPECT_EQ(clean_symbol_token("  brk.b  "), "BRK.B");
  EXPECT_EQ(clean_symbol_token("abcdefghijklmnopqrst"), "ABCDEFGHIJKL");
  EXPECT_EQ(clean_symbol_token("a_b$c\xC3\xA9-1"), "ABC-1");

  EXPECT_EQ(weekly_option_root("spx"), "SPXW");
  EXPECT_EQ(weekly_option_root("ndx"), "NDXP");
  EXPECT_EQ(weekly_option_root("RUT"), "RUTW");
  EXPECT_EQ(weekly_option_root("aapl"), "AAPL");
  EXPECT_EQ(weekly_option_root("SPXW"), "SPXW");
  EXPECT_EQ(weekly_root_after_x_strip("$SPX.X"), "SPXW");
  EXPECT_EQ(weekly_root_after_x_strip("$$ndx"), "NDXP");
  EXPECT_EQ(weekly_root_after_x_strip("SPX.XYZ"), "SPXW");
  EXPECT_EQ(weekly_root_after_x_strip("qqq.x"), "QQQ.X");  // the cut is case-sensitive
}

TEST(DatePrefix, Table) {
  struct Case {
    std::string text;
    std::optional<int64_t> day;
  } cases[] = {
      {"2026-02-31", days_from_civil(2026, 3, 3)},
      {"2026-13-01", std::nullopt},
      {"2026/01/01", std::nullopt},
      {"2026-06-19T14:30:00Z", days_from_civil(2026, 6, 19)},
      {"-001-01-01", days_from_civil(-1, 1, 1)},
      {"+026-01-01", days_from_civil(26, 1, 1)},
      {"2026-+1-+5", days_from_civil(2026, 1, 5)},
      {"2026-01-1", std::nullopt},
      {"2026-00-10", std::nullopt},
      {"2026-01-0a", std::nullopt},
      {"1900-01-01", days_from_civil(1900, 1, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(date_prefix_epoch_day(c.text), c.day);
  }
}

TEST(MarketLabels, Moneyness) {
  struct Case {
    std::optional<double> price;
    double strike;
    char type;
    std::string text, bucket;
  } cases[] = {
      {100, 105, 'P', "ITM 5%", "ITM"},       {100, 100.2, 'P', "ATM", "ATM"},
      {100, 96, 'C', "ITM 4%", "ITM"},        {100, 96, 'P', "OTM 4%", "OTM"},
      {100, 102.5, 'C', "OTM 3%", "OTM"},  // half away from zero
      {100, 160, 'C', "OTM 60%", "OTM"},      {100, 161, 'C', "----", "NA"},
      {std::nullopt, 100, 'C', "----", "NA"}, {0, 100, 'C', "----", "NA"},
      {NAN, 100, 'C', "----", "NA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Moneyness m = moneyness_bucket(c.price, c.strike, c.type);
    EXPECT_EQ(m.text, c.text);
    EXPECT_EQ(m.bucket, c.bucket);
  }
}

TEST(MarketLabels, QuantFactors) {
  EXPECT_EQ(quant_factor_label("VX"), "VOLATILITY");
  EXPECT_EQ(quant_factor_label("RGx"), "REGIME");  // first two characters count
  EXPECT_EQ(quant_factor_label("V"), "CONTEXT");
  EXPECT_EQ(quant_factor_label("ZZ"), "CONTEXT");
  EXPECT_EQ(quant_factor("JP").label_en, "Jump");
  EXPECT_EQ(quant_factor("JP").label_ar, "القفزات");
}

bool fails(std::span<uint8_t>) { return false; }
bool sevens(std::span<uint8_t> out) {
  for (auto& b : out) b = 0x7a;
  return true;
}

TEST(ClientOrderId, FormAndFallbacks) {
  std::string a = new_client_order_id(), b = new_client_order_id();
  ASSERT_EQ(a.size(), 26u);
  EXPECT_EQ(a.substr(0, 2), "tm");
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef", 2), std::string::npos);
  EXPECT_NE(a, b);

  EXPECT_EQ(client_order_id_from(fails, sevens, 0), "tm7a7a7a7a7a7a7a7a7a7a7a7a");
  EXPECT_EQ(client_order_id_from(fails, fails, 0x0102030405060708), "tm080706050403020100000000");
  EXPECT_EQ(client_order_id_from(nullptr, nullptr, -5), "tm000000000000000000000000");
}

TEST(Bilingual, ChoosingALanguage) {
  EXPECT_EQ(lang_from_setting("ar"), Lang::ar);
  for (std::string_view s : {"AR", "en", "", "ar "}) EXPECT_EQ(lang_from_setting(s), Lang::en);
  Bilingual t{"Setup saved.", "تم حفظ الإعداد."};
  EXPECT_EQ(t.in(Lang::ar), "تم حفظ الإعداد.");
  EXPECT_EQ(t.in(Lang::en), "Setup saved.");
  struct Row {
    std::string label_en, label_ar;
  } row{"Bought", "مشترى"};
  EXPECT_EQ(pick(Lang::ar, row.label_en, row.label_ar), "مشترى");
  EXPECT_EQ(pick_or_en(Lang::ar, "Sold", ""), "Sold");
  EXPECT_EQ(error_text(Error{ErrorKind::io, "Disk full.", ""}, Lang::ar), "Disk full.");
}

TEST(WhiteSpace, TrimsUnicodeSpaceOnly) {
  EXPECT_EQ(trim_white_space("\u2003 x y\u00a0\u3000"), "x y");
  EXPECT_EQ(trim_white_space("\u200bx"), "\u200bx");  // zero-width space is not white space
  EXPECT_EQ(trim_white_space("\xFF "), "\xFF");
  EXPECT_EQ(trim_white_space(" \xA0"), "\xA0");         // a stray continuation byte
  EXPECT_EQ(trim_white_space("\xC0\xA0"), "\xC0\xA0");  // an overlong form of U+0020
  EXPECT_EQ(trim_white_space(""), "");
}

TEST(Utf8, WalksCountsAndCutsOnCharacterBoundaries) {
  const std::string text = "a\u00E9\u20AC\U0001F600";  // 1, 2, 3 and 4 bytes
  EXPECT_EQ(utf8_count(text), 4u);
  for (size_t n = 0; n <= 5; ++n) {
    SCOPED_TRACE(n);
    const size_t bytes[] = {0, 1, 3, 6, 10, 10};
    EXPECT_EQ(utf8_first_chars(text, n), text.substr(0, bytes[n]));
  }
  const size_t cut_at[] = {0, 1, 1, 3, 3, 3, 6, 6, 6, 6, 10};
  for (size_t max = 0; max <= 10; ++max) EXPECT_EQ(utf8_cut_bytes(text, max), text.substr(0, cut_at[max])) << max;
  std::string built;
  for (size_t i = 0; i < text.size();) {
    const Utf8Char ch = utf8_char_at(text, i);
    append_utf8(built, ch.cp);
    i += ch.len;
  }
  EXPECT_EQ(built, text);
  // A stray continuation byte and a sequence cut short read as U+FFFD, one byte each.
  EXPECT_EQ(utf8_char_at("\x80", 0).cp, U'\uFFFD');
  EXPECT_EQ(utf8_char_at("\xE2\x82", 0).len, 1u);
  EXPECT_EQ(utf8_of(0x10FFFF), "\U0010FFFF");
}

}  // namespace
}  // namespace kova

TEST(SymbolText, FullLowerCaseWithAsciiFastPath) {
  EXPECT_EQ(kova::to_lower_text("WWW.Example"), "www.example");
  EXPECT_EQ(kova::to_lower_text("ÀÉÎ ΣΑΣ"), "àéî σας");
  EXPECT_EQ(kova::to_lower_text("İ"), "i\u0307");
  EXPECT_EQ(kova::to_lower_text(std::string("A\xFF" "B")), std::string("a\xFF" "b"));
  EXPECT_EQ(kova::to_upper_text("straße"), "STRASSE");
}
