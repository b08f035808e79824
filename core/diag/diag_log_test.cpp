#include "core/diag/diag_log.h"

#include <cstdlib>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/diag/diag_test_support.h"
#include "core/diag/log_file.h"
#include "core/diag/switches.h"

namespace {

TEST(DiagSwitch, VariableValuesAndCommandLine) {
  const std::vector<std::string> plain = {"kova-terminal"};
  const struct {
    const char* value;
    bool on;
  } cases[] = {
      {"TRUE", true}, {"Yes", true},      {"  on \t", true}, {"1", true},
      {"2", false},   {"enabled", false}, {"", false},       {"yes please", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(kova::diagnostics_switch_from(std::string_view(c.value), plain), c.on);
  }
  EXPECT_FALSE(kova::diagnostics_switch_from(std::nullopt, plain));
  EXPECT_TRUE(kova::diagnostics_switch_from(
      std::nullopt, std::vector<std::string>{"kova-terminal", "--software", "--diagnose-live"}));
  // The program path itself is not an argument.
  EXPECT_FALSE(
      kova::diagnostics_switch_from(std::nullopt, std::vector<std::string>{"--diagnose-live"}));
}

TEST(DiagSwitch, ReadOnceAndEmptyValueCountsAsSet) {
  ::setenv("KOVA_TERMINAL_PX_LOG", "", 1);
  ::unsetenv("KOVA_TERMINAL_GREEKS_LOG");
  ::setenv("KOVA_TERMINAL_MEM_LOG", "every-minute", 1);
  EXPECT_TRUE(kova::price_log_on());
  EXPECT_FALSE(kova::greeks_log_on());
  EXPECT_EQ(kova::memory_log_setting(), std::optional<std::string>("every-minute"));
  ::unsetenv("KOVA_TERMINAL_PX_LOG");
  ::setenv("KOVA_TERMINAL_GREEKS_LOG", "1", 1);
  ::unsetenv("KOVA_TERMINAL_MEM_LOG");
  EXPECT_TRUE(kova::price_log_on());
  EXPECT_FALSE(kova::greeks_log_on());
  EXPECT_EQ(kova::memory_log_setting(), std::optional<std::string>("every-minute"));
  ::unsetenv("KOVA_TERMINAL_GREEKS_LOG");

  ::unsetenv("KOVA_TERMINAL_DIAG");
  const bool diag = kova::diagnostics_on();
  ::setenv("KOVA_TERMINAL_DIAG", diag ? "0" : "1", 1);
  EXPECT_EQ(kova::diagnostics_on(), diag);
  ::unsetenv("KOVA_TERMINAL_DIAG");
}

TEST(DiagLineText, OneLineWithMilliseconds) {
  EXPECT_EQ(kova::diag_line_text(1'234, "day summary", "first\r\nsecond\nthird"),
            "1970-01-01 00:00:01.234Z diag: day summary: first  second third");
}

using DiagLog = kova::diag_test::TempHome;

TEST_F(DiagLog, LinesGoToDiagLogAndSecretsDoNot) {
  if (!kova::diagnostics_on()) {
    kova::diag_line("live", "switched off");
    EXPECT_FALSE(std::filesystem::exists(logs() / "diag.log"));
  }
  kova::diag_line_write("live", "connect failed\ntoken aB3dE5gH7jK9mN1pQ3sT5vW7yZ9bC1d");
  const std::string text = read(logs() / "diag.log");
  EXPECT_THAT(text, ::testing::MatchesRegex(
                        "[0-9-]{10} [0-9:]{8}\\.[0-9]{3}Z diag: live: connect failed token "
                        "\\[hidden\\]\n"));
}

TEST_F(DiagLog, HeldFileRotatesPastItsLimitReplacingTheOlderGeneration) {
  const auto log = logs() / "diag.log";
  const auto old = logs() / "diag.old.log";
  write(old, "oldest\n");
  // A 3 MB file left by an earlier run takes the first line, then rotates.
  const uint64_t big = 3'000'000;
  write(log, std::string(big, 'x'));
  kova::HeldLogFile file;
  file.append(log, kova::kDiagLogLimit, "first\n");
  EXPECT_EQ(std::filesystem::file_size(log), big + 6);
  EXPECT_EQ(read(old), "oldest\n");
  file.append(log, kova::kDiagLogLimit, "fresh\n");
  EXPECT_EQ(read(log), "fresh\n");
  EXPECT_EQ(std::filesystem::file_size(old), big + 6);
  file.close();

  // Growing while held: the line after the one that crossed the limit starts a new file.
  kova::HeldLogFile small;
  small.append(log, 10, "0123456789\n");
  EXPECT_EQ(small.written(), 17u);
  small.append(log, 10, "next\n");
  EXPECT_EQ(read(log), "next\n");
  EXPECT_EQ(read(old), "fresh\n0123456789\n");
}

TEST_F(DiagLog, FailedOpenDropsTheLineAndRetries) {
  write(logs(), "not a folder");
  kova::HeldLogFile file;
  file.append(logs() / "diag.log", 100, "lost\n");
  std::filesystem::remove(logs());
  file.append(logs() / "diag.log", 100, "kept\n");
  EXPECT_EQ(read(logs() / "diag.log"), "kept\n");
}

}  // namespace
