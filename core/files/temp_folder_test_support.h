#pragma once
// For the file tests: a fresh private mkdtemp folder per test, removed after
// it (write rights are given back first, for tests that take them away).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/files/atomic_file.h"
#include "testing/temp_folder.h"

namespace kova::files_test {

class TempFolderTest : public ::testing::Test {
 protected:
  // The file's bytes, or "(unreadable)".
  static std::string slurp(const std::filesystem::path& p) {
    return read_file_bytes(p).value_or("(unreadable)");
  }
  static void put(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }

  kova::testing::TempFolder folder_{"kova-files"};
  std::filesystem::path dir_ = folder_.path();
};

}  // namespace kova::files_test
