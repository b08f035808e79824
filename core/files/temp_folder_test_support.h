#pragma once
// For the file tests: a fresh private mkdtemp folder per test, removed after
// it (write rights are given back first, for tests that take them away).

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "core/files/atomic_file.h"

namespace kova::files_test {

class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "kova-files-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  // The file's bytes, or "(unreadable)".
  static std::string slurp(const std::filesystem::path& p) {
    return read_file_bytes(p).value_or("(unreadable)");
  }
  static void put(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }

  std::filesystem::path dir_;
};

}  // namespace kova::files_test
