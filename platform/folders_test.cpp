#include "platform/folders.h"

#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "platform/test_home.h"

namespace kova {
namespace {

using test_support::TestHome;
namespace fs = std::filesystem;

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

TEST(Folders, DefaultsUnderHomeAreCreatedPrivate) {
  TestHome home;
  const mode_t old_umask = ::umask(022);
  struct Case {
    Result<fs::path> (*fn)();
    fs::path expected;
  };
  const Case cases[] = {
      {roaming_settings_dir, home.root() / ".config/kova-terminal"},
      {local_program_dir, home.root() / ".local/state/kova-terminal"},
      {data_dir, home.root() / ".local/share/kova-terminal"},
      {vault_dir, home.root() / ".local/share/kova-terminal/dayvault"},
      {lab_dir, home.root() / ".local/share/kova-terminal/lab"},
      {documents_dir, home.root() / "Documents"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.string());
    auto dir = c.fn();
    ASSERT_TRUE(dir) << dir.error().text;
    EXPECT_EQ(*dir, c.expected);
    EXPECT_EQ(mode_of(*dir), 0700u);
  }
  // Missing parents are made private too, not left to the umask.
  EXPECT_EQ(mode_of(home.root() / ".local"), 0700u);
  EXPECT_EQ(mode_of(home.root() / ".local/share"), 0700u);
  ::umask(old_umask);
}

TEST(Folders, XdgVariablesWinAndRelativeOnesAreIgnored) {
  TestHome home;
  TestHome::set("XDG_CONFIG_HOME", (home.root() / "cfg").string());
  TestHome::set("XDG_STATE_HOME", (home.root() / "st").string());
  TestHome::set("XDG_DATA_HOME", (home.root() / "dat").string());
  TestHome::set("XDG_DOCUMENTS_DIR", (home.root() / "docs").string());
  EXPECT_EQ(*roaming_settings_dir(), home.root() / "cfg/kova-terminal");
  EXPECT_EQ(*local_program_dir(), home.root() / "st/kova-terminal");
  EXPECT_EQ(*vault_dir(), home.root() / "dat/kova-terminal/dayvault");
  EXPECT_EQ(*lab_dir(), home.root() / "dat/kova-terminal/lab");
  EXPECT_EQ(*documents_dir(), home.root() / "docs");

  // A relative or empty value is not a place in the working folder.
  TestHome::set("XDG_CONFIG_HOME", "relative/cfg");
  TestHome::set("XDG_STATE_HOME", "");
  EXPECT_EQ(*roaming_settings_dir(), home.root() / ".config/kova-terminal");
  EXPECT_EQ(*local_program_dir(), home.root() / ".local/state/kova-terminal");
  EXPECT_FALSE(fs::exists("relative"));
}

TEST(Folders, LabDirectoryOverride) {
  TestHome home;
  TestHome::set("KOVA_LAB_DIR", (home.root() / "my lab").string());
  EXPECT_EQ(*lab_dir(), home.root() / "my lab");
  EXPECT_TRUE(fs::is_directory(home.root() / "my lab"));
  TestHome::set("KOVA_LAB_DIR", "");
  EXPECT_EQ(*lab_dir(), home.root() / ".local/share/kova-terminal/lab");
}

TEST(Folders, NoHomeAndNoVariableIsAnError) {
  TestHome home;
  TestHome::unset("HOME");
  for (auto fn : {roaming_settings_dir, local_program_dir, data_dir, vault_dir, lab_dir, documents_dir}) {
    auto dir = fn();
    ASSERT_FALSE(dir);
    EXPECT_EQ(dir.error().kind, ErrorKind::not_found);
  }
  EXPECT_EQ(roaming_settings_dir().error().text,
            "the settings folder cannot be found: neither XDG_CONFIG_HOME nor HOME is set to an absolute path");
  TestHome::set("HOME", "relative-home");
  EXPECT_FALSE(local_program_dir());
  // One variable alone is enough for its own folder.
  TestHome::set("XDG_STATE_HOME", (home.root() / "st").string());
  EXPECT_TRUE(local_program_dir());
  EXPECT_FALSE(roaming_settings_dir());
}

TEST(Folders, EnsurePrivateDirKeepsExistingAndRefusesFiles) {
  TestHome home;
  fs::create_directories(home.root() / "open");
  fs::permissions(home.root() / "open", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  ASSERT_TRUE(ensure_private_dir(home.root() / "open/inner/leaf"));
  EXPECT_EQ(mode_of(home.root() / "open"), 0750u);
  EXPECT_EQ(mode_of(home.root() / "open/inner"), 0700u);

  std::ofstream(home.root() / "plain") << "x";
  auto r = ensure_private_dir(home.root() / "plain/sub");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, (home.root() / "plain").string() + " exists and is not a folder");
  TestHome::set("XDG_CONFIG_HOME", (home.root() / "plain").string());
  EXPECT_FALSE(roaming_settings_dir());
}

}  // namespace
}  // namespace kova
