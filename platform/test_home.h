#pragma once
// For tests only: a private temporary home. While a TestHome lives, HOME and
// the XDG variables point into a fresh mkdtemp folder (or are unset), so no
// test touches the real home; the destructor restores the old values and
// removes the folder.

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>

namespace kova::test_support {

class TestHome {
 public:
  static constexpr const char* kVars[] = {"HOME",          "XDG_CONFIG_HOME",   "XDG_STATE_HOME",
                                          "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR", "XDG_RUNTIME_DIR",
                                          "KOVA_LAB_DIR"};

  // Makes the folder; HOME points at it and every XDG variable is unset.
  TestHome() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kova-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    root_ = tmpl;
    for (const char* v : kVars) {
      const char* old = ::getenv(v);
      saved_[v] = old ? std::optional<std::string>(old) : std::nullopt;
      ::unsetenv(v);
    }
    set("HOME", root_.string());
  }
  ~TestHome() {
    for (auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
    std::error_code ec;
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(root_, ec);
  }
  TestHome(const TestHome&) = delete;
  TestHome& operator=(const TestHome&) = delete;

  const std::filesystem::path& root() const { return root_; }
  static void set(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }
  static void unset(const char* name) { ::unsetenv(name); }

 private:
  std::filesystem::path root_;
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace kova::test_support
