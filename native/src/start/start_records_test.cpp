#include "native/src/start/start_records.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/diag/diag_test_support.h"

namespace {

using StartRecords = kova::diag_test::TempHome;

TEST(StartRecordText, CompactWithKeysInByteOrder) {
  EXPECT_EQ(kova::start_record_json(1'767'625'200'123, false, 4242, false),
            R"({"at_ms":1767625200123,"ok":false,"pid":4242,"software":false,"version":"0.12.6"})");
  EXPECT_EQ(kova::start_record_json(-5, true, 1, true),
            R"({"at_ms":0,"ok":true,"pid":1,"software":true,"version":"0.12.6"})");
}

TEST(StartRecordText, TemporaryNameReplacesTheExtension) {
  EXPECT_EQ(kova::kova_tmp_path("/a/start.json"), "/a/start.kova-tmp");
  EXPECT_EQ(kova::kova_tmp_path("/a/agents-port"), "/a/agents-port.kova-tmp");
  EXPECT_EQ(kova::kova_tmp_path("/a/.hidden"), "/a/.hidden.kova-tmp");
}

TEST_F(StartRecords, WrittenInTheLocalProgramFolder) {
  EXPECT_EQ(kova::start_json_path(), local() / "start.json");
  EXPECT_EQ(kova::render_json_path(), local() / "render.json");
  kova::write_start_record(false, true);
  EXPECT_THAT(
      read(local() / "start.json"),
      ::testing::MatchesRegex(R"(\{"at_ms":[0-9]+,"ok":false,"pid":)" + std::to_string(::getpid()) +
                              R"(,"software":true,"version":"0\.12\.6"\})"));
  EXPECT_FALSE(std::filesystem::exists(local() / "start.kova-tmp"));
  struct stat st {};
  ASSERT_EQ(::stat((local() / "start.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(StartRecords, RefusedRenameReturnsTheErrorAndLeavesNoTemporaryFile) {
  // A non-empty folder where the file should be cannot be replaced by a rename.
  write(local() / "start.json" / "inside", "x");
  auto saved = kova::save_via_temp_file(local() / "start.json", "{}");
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().kind, kova::ErrorKind::io);
  EXPECT_THAT(saved.error().text, ::testing::StartsWith("cannot replace "));
  EXPECT_FALSE(std::filesystem::exists(local() / "start.kova-tmp"));
}

TEST_F(StartRecords, StaleTemporaryLinkIsNotFollowed) {
  write(root_ / "elsewhere", "keep me");
  std::filesystem::create_directories(local());
  std::filesystem::create_symlink(root_ / "elsewhere", local() / "render.kova-tmp");
  ASSERT_TRUE(kova::save_via_temp_file(local() / "render.json", "{\"software\":true}"));
  EXPECT_EQ(read(root_ / "elsewhere"), "keep me");
  EXPECT_EQ(read(local() / "render.json"), "{\"software\":true}");
}

}  // namespace
