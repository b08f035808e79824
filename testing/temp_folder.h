#pragma once
// For tests: a fresh private folder (mkdtemp, mode 0700) under the system's
// temporary folder, removed with everything in it when the holder goes. Write
// rights are given back first, for tests that take them away. Header-only, so
// any test executable can use it.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace kova::testing {

class TempFolder {
 public:
  // `prefix` names the folder ("kova-files" gives /tmp/kova-files-XXXXXX), so
  // a folder left by a killed test shows which test left it.
  explicit TempFolder(std::string_view prefix = "kova-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) std::abort();  // no folder: nothing a test could do
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  operator const std::filesystem::path&() const { return path_; }  // NOLINT: reads as the folder
  std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }

 private:
  std::filesystem::path path_;
};

}  // namespace kova::testing
