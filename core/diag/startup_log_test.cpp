#include "core/diag/startup_log.h"

#include "core/diag/agent_link_log.h"

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/diag/diag_test_support.h"
#include "core/diag/program_folders.h"

namespace {

using StartupLog = kova::diag_test::TempHome;

TEST(StartupLogText, OneLinePerCall) {
  EXPECT_EQ(kova::startup_log_text(1'767'625'200'000, 4242, "running fine (software drawing)"),
            "2026-01-05 15:00:00Z pid 4242 v0.12.6 running fine (software drawing)\n");
  EXPECT_EQ(kova::startup_log_text(0, 1, "a\r\nb\nc"),
            "1970-01-01 00:00:00Z pid 1 v0.12.6 a  b c\n");
}

TEST_F(StartupLog, FolderComesFromTheLocalProgramFolder) {
  EXPECT_EQ(kova::logs_folder(), logs());
  kova::startup_log_line("start: x");
  const std::string text = read(logs() / "startup.log");
  EXPECT_THAT(text, ::testing::MatchesRegex(
                        "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}Z pid [0-9]+ "
                        "v0\\.12\\.6 start: x\n"));
  EXPECT_THAT(text, ::testing::HasSubstr(" pid " + std::to_string(::getpid()) + " "));
}

TEST_F(StartupLog, RotatesOnlyAboveTheLimit) {
  const auto log = logs() / "startup.log";
  const auto old = logs() / "startup.old.log";
  write(old, "older generation\n");

  write(log, std::string(kova::kStartupLogLimit, 'x'));
  kova::startup_log_line("at the limit");
  EXPECT_GT(std::filesystem::file_size(log), kova::kStartupLogLimit);
  EXPECT_EQ(read(old), "older generation\n");

  write(log, std::string(kova::kStartupLogLimit + 1, 'y'));
  kova::startup_log_line("above the limit");
  EXPECT_EQ(std::filesystem::file_size(old), kova::kStartupLogLimit + 1);
  EXPECT_THAT(read(log), ::testing::MatchesRegex("[^\n]* above the limit\n"));
}

TEST_F(StartupLog, AgentLinkLogRedactsAndRotatesAtItsOwnLimit) {
  const auto log = logs() / "agent-link.log";
  write(log, std::string(kova::kAgentLinkLogLimit + 1, 'z'));
  kova::agent_link_log("started by an agent app, code kova_agt_AAAAAAAA\nsecond line");
  EXPECT_EQ(std::filesystem::file_size(logs() / "agent-link.old.log"),
            kova::kAgentLinkLogLimit + 1);
  EXPECT_THAT(read(log), ::testing::MatchesRegex(
                             "[^\n]*Z pid [0-9]+ v0\\.12\\.6 started by an agent app, code "
                             "\\[hidden\\] second line\n"));
}

TEST_F(StartupLog, UnwritableFolderIsIgnored) {
  write(logs(), "a file where the folder should be");
  kova::startup_log_line("dropped");  // must not throw or crash
  EXPECT_FALSE(std::filesystem::is_directory(logs()));
}

}  // namespace
