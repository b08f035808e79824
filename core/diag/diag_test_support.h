#pragma once
// Test support: points HOME and the XDG folders at a fresh private temporary
// folder for each test, restoring them afterwards.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/test_home.h"

namespace kova::diag_test {

class TempHome : public ::testing::Test {
 protected:
  void SetUp() override {
    home_.emplace();
    root_ = home_->root();
    kova::test_support::TestHome::set("XDG_STATE_HOME", (root_ / "state").string());
    kova::test_support::TestHome::set("XDG_CONFIG_HOME", (root_ / "config").string());
    kova::test_support::TestHome::set("XDG_DATA_HOME", (root_ / "data").string());
  }
  void TearDown() override { home_.reset(); }
  std::filesystem::path logs() const { return root_ / "state" / "kova-terminal" / "logs"; }
  std::filesystem::path local() const { return root_ / "state" / "kova-terminal"; }
  std::filesystem::path settings() const { return root_ / "config" / "kova-terminal"; }

  static std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void write(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }

  std::optional<kova::test_support::TestHome> home_;
  std::filesystem::path root_;
};

}  // namespace kova::diag_test
