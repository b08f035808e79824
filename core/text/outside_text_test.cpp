#include "core/text/outside_text.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "core/family/level_source.h"
#include "core/text/setting_text.h"
#include "core/text/utf8.h"

namespace kova {
namespace {

TEST(ReadPathSymbol, AcceptsOrdinarySymbolsAndRefusesTheRest) {
  for (const char* ok : {"SPX", "SPX.X", "$SPX", "^VIX", "BTC/USD"}) EXPECT_TRUE(read_path_symbol_ok(ok)) << ok;
  for (const char* ok : {"CME:ES", "BRK_B", "BRK-B", "abcdefghijklmnopqrstuvwx"}) EXPECT_TRUE(read_path_symbol_ok(ok)) << ok;
  for (const char* bad : {"", "abcdefghijklmnopqrstuvwxy", "SPX&mode=x", "SP X", "A?b", "A#", "A%20", "A+B", "ÄB",
                          "ES1!"})
    EXPECT_FALSE(read_path_symbol_ok(bad)) << bad;
}

TEST(CleanOutsideText, StripsHiddenCharactersRedactsAndCuts) {
  EXPECT_EQ(clean_outside_text("rate limited"), "rate limited");
  EXPECT_EQ(clean_outside_text("a\x07" "b\xe2\x80\xae" "c\xe2\x81\xa6" "d\xe2\x80\x8f" "e\n"), "abcde");
  EXPECT_EQ(clean_outside_text("bad \xff byte"), "bad  byte");
  EXPECT_EQ(clean_outside_text("token abcdefghijklmnopqrstuvwxyz0123456789 refused"), "token [hidden] refused");
  const std::string cut = clean_outside_text(std::string(250, 'x'));
  EXPECT_EQ(utf8_count(cut), 201u);
  EXPECT_EQ(cut.substr(200), "\xE2\x80\xA6");
  EXPECT_EQ(clean_outside_text(std::string(200, 'y')), std::string(200, 'y'));
  // Arabic letters stay whole; the cut counts characters, not bytes.
  std::string ar;
  for (int i = 0; i < 210; ++i) ar += "\xd8\xa8";
  EXPECT_EQ(utf8_count(clean_outside_text(ar)), 201u);
}

TEST(SettingText, ExactSwitchesAndBoundedNumbers) {
  EXPECT_TRUE(setting_on_unless_off(""));
  EXPECT_TRUE(setting_on_unless_off("OFF"));
  EXPECT_FALSE(setting_on_unless_off("off"));
  EXPECT_FALSE(setting_on_only_if_on("On"));
  EXPECT_TRUE(setting_on_only_if_on("on"));
  struct Case {
    const char* text;
    LeadingPlus plus;
    std::optional<double> want;
  };
  const Case cases[] = {
      {"2.5", LeadingPlus::Refused, 2.5},    {"-1", LeadingPlus::Refused, -1},   {"+3", LeadingPlus::Refused, std::nullopt},
      {"+3", LeadingPlus::Allowed, 3},       {"+-3", LeadingPlus::Allowed, std::nullopt},
      {"1e1", LeadingPlus::Refused, 10},     {".5", LeadingPlus::Refused, 0.5},  {"inf", LeadingPlus::Refused, std::nullopt},
      {"nan", LeadingPlus::Refused, std::nullopt}, {" 1", LeadingPlus::Refused, std::nullopt},
      {"1 ", LeadingPlus::Refused, std::nullopt},  {"0x10", LeadingPlus::Refused, std::nullopt},
      {"", LeadingPlus::Refused, std::nullopt},    {"101", LeadingPlus::Refused, std::nullopt},
      {"1e400", LeadingPlus::Refused, std::nullopt}, {"-", LeadingPlus::Refused, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(setting_number(c.text, -100, 100, c.plus), c.want) << c.text;
  EXPECT_EQ(setting_number_or("abc", 0, 10, 7), 7);
}

TEST(ParseLevelSource, ReadsTheSourceWordsInAnyCase) {
  struct Case {
    const char* word;
    LevelSource want;
  };
  const Case cases[] = {{"FUTURES", LevelSource::Futures}, {" future ", LevelSource::Futures},
                        {"merged", LevelSource::Consolidated}, {"All", LevelSource::Consolidated},
                        {"chain", LevelSource::RthChain}, {"Bitcoin", LevelSource::Crypto},
                        {"auto", LevelSource::Auto}, {"", LevelSource::Auto}, {"weekly", LevelSource::Auto}};
  for (const Case& c : cases) EXPECT_EQ(parse_level_source(c.word), c.want) << c.word;
}

}  // namespace
}  // namespace kova
