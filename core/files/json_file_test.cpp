#include "core/files/json_file.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/files/temp_folder_test_support.h"

namespace {

namespace fs = std::filesystem;

class JsonFileTest : public kova::files_test::TempFolderTest {};

TEST_F(JsonFileTest, WritesPrettyOrCompactAndReadsBack) {
  const boost::json::value v = {{"v", 1}, {"rules", boost::json::array{}}};
  const fs::path file = dir_ / "alerts.json";
  ASSERT_TRUE(kova::write_json_file(file, v));
  EXPECT_EQ(slurp(file), "{\n  \"rules\": [],\n  \"v\": 1\n}");
  ASSERT_TRUE(kova::write_json_file(file, v, {.layout = kova::JsonLayout::compact}));
  EXPECT_EQ(slurp(file), R"({"rules":[],"v":1})");
  auto back = kova::read_json_file(file);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, v);
}

TEST_F(JsonFileTest, DamagedFileIsSetAsideAndBackupUsed) {
  const fs::path file = dir_ / "alerts.json";
  ASSERT_TRUE(kova::write_json_file_keeping_backup(file, {{"v", 1}}));
  ASSERT_TRUE(kova::write_json_file_keeping_backup(file, {{"v", 2}}));
  EXPECT_EQ(slurp(dir_ / "alerts.bak"), "{\n  \"v\": 1\n}");
  std::ofstream(file, std::ios::binary | std::ios::trunc) << R"({"v":3,"v":4})";
  auto got = kova::read_json_file_with_recovery(file);
  EXPECT_EQ(got.source, kova::LoadedFrom::backup);
  ASSERT_TRUE(got.value);
  EXPECT_EQ(*got.value, (boost::json::value{{"v", 1}}));
  ASSERT_TRUE(got.problem);
  EXPECT_EQ(got.problem->text, "repeated key \"v\" at byte 7");
  EXPECT_EQ(slurp(dir_ / "alerts.bad"), R"({"v":3,"v":4})");
  // The next save keeps the good backup, not the damaged file.
  ASSERT_TRUE(kova::write_json_file_keeping_backup(file, {{"v", 5}}));
  EXPECT_EQ(slurp(dir_ / "alerts.bak"), "{\n  \"v\": 1\n}");
  auto missing = kova::read_json_file(dir_ / "none.json");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, kova::ErrorKind::not_found);
}

}  // namespace
