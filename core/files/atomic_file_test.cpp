#include "core/files/atomic_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/files/temp_folder_test_support.h"

namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public kova::files_test::TempFolderTest {};

TEST(CompanionPath, ReplacesTheExtension) {
  EXPECT_EQ(kova::companion_path("/s/layout.json", "tmp"), fs::path("/s/layout.tmp"));
  EXPECT_EQ(kova::companion_path("/s/alerts.json", "bak"), fs::path("/s/alerts.bak"));
  EXPECT_EQ(kova::companion_path("/s/agents-port", "tmp"), fs::path("/s/agents-port.tmp"));
  EXPECT_EQ(kova::companion_path("layout.prev.json", "tmp"), fs::path("layout.prev.tmp"));
}

TEST_F(AtomicFileTest, WritesReplacesAndCreatesFolders) {
  const fs::path file = dir_ / "new" / "deeper" / "layout.json";
  ASSERT_TRUE(kova::write_file_atomic(file, "{\"v\":1}"));
  EXPECT_EQ(slurp(file), "{\"v\":1}");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(dir_ / "new").permissions() & fs::perms::all, fs::perms::owner_all);
  ASSERT_TRUE(kova::write_file_atomic(file, "second"));
  EXPECT_EQ(slurp(file), "second");
  EXPECT_FALSE(fs::exists(dir_ / "new" / "deeper" / "layout.tmp"));
  ASSERT_TRUE(kova::write_file_atomic(file, ""));
  EXPECT_EQ(slurp(file), "");
  ASSERT_TRUE(kova::write_file_atomic(dir_ / "agents-port", "7421", {.mode = 0644}));
  EXPECT_EQ(fs::status(dir_ / "agents-port").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
}

TEST_F(AtomicFileTest, StaleTemporaryFileAndSymlinkAreNotFollowed) {
  const fs::path file = dir_ / "session.json";
  put(dir_ / "victim", "keep me");
  fs::create_symlink(dir_ / "victim", dir_ / "session.tmp");
  ASSERT_TRUE(kova::write_file_atomic(file, "new"));
  EXPECT_EQ(slurp(file), "new");
  EXPECT_EQ(slurp(dir_ / "victim"), "keep me");
  EXPECT_FALSE(fs::is_symlink(file));
}

TEST_F(AtomicFileTest, FailedWriteIsReportedAndLeavesTheOldFile) {
  // The temporary name is taken by a folder that cannot be removed.
  const fs::path file = dir_ / "playground.json";
  ASSERT_TRUE(kova::write_file_atomic(file, "old"));
  fs::create_directories(dir_ / "playground.tmp" / "x");
  auto r = kova::write_file_atomic(file, "new");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, kova::ErrorKind::io);
  EXPECT_EQ(r.error().text,
            "cannot create " + (dir_ / "playground.tmp").string() + ": File exists");
  EXPECT_EQ(slurp(file), "old");
}

TEST_F(AtomicFileTest, FolderWithoutWriteRightIsReported) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  const fs::path file = dir_ / "agents.json";
  ASSERT_TRUE(kova::write_file_atomic(file, "old"));
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  auto r = kova::write_file_atomic(file, "new");
  fs::permissions(dir_, fs::perms::owner_all);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, kova::ErrorKind::io);
  EXPECT_EQ(r.error().text,
            "cannot create " + (dir_ / "agents.tmp").string() + ": Permission denied");
  EXPECT_EQ(slurp(file), "old");
}

TEST_F(AtomicFileTest, FailedRenameIsReported) {
  // The target is a folder that is not empty: the move fails, the old folder stays.
  const fs::path target = dir_ / "busy.json";
  fs::create_directories(target / "inside");
  auto r = kova::write_file_atomic(target, "x");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, kova::ErrorKind::io);
  EXPECT_TRUE(fs::is_directory(target / "inside"));
}

TEST_F(AtomicFileTest, ReadFileBytes) {
  auto missing = kova::read_file_bytes(dir_ / "none.json");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, kova::ErrorKind::not_found);
  put(dir_ / "big", std::string(100, 'x'));
  EXPECT_EQ(kova::read_file_bytes(dir_ / "big", 100).value(), std::string(100, 'x'));
  auto too_big = kova::read_file_bytes(dir_ / "big", 99);
  ASSERT_FALSE(too_big);
  EXPECT_EQ(too_big.error().kind, kova::ErrorKind::limit);
  EXPECT_FALSE(kova::read_file_bytes(dir_));
}

TEST_F(AtomicFileTest, BackupKeepsOnlyAGoodPreviousFile) {
  const fs::path file = dir_ / "alerts.json";
  const fs::path bak = dir_ / "alerts.bak";
  auto good = [](std::string_view b) { return b.rfind("good", 0) == 0; };
  ASSERT_TRUE(kova::write_file_keeping_backup(file, "good 1", good));
  EXPECT_FALSE(fs::exists(bak));  // nothing to keep on a first save
  ASSERT_TRUE(kova::write_file_keeping_backup(file, "good 2", good));
  EXPECT_EQ(slurp(bak), "good 1");
  put(file, "damaged");
  ASSERT_TRUE(kova::write_file_keeping_backup(file, "good 3", good));
  EXPECT_EQ(slurp(file), "good 3");
  EXPECT_EQ(slurp(bak), "good 1");  // a damaged file never replaces a good backup
  EXPECT_FALSE(fs::exists(dir_ / "alerts.tmp"));
  EXPECT_FALSE(fs::exists(dir_ / "alerts.bak.tmp"));
}

TEST_F(AtomicFileTest, Utf8Check) {
  EXPECT_TRUE(kova::bytes_are_utf8(""));
  EXPECT_TRUE(kova::bytes_are_utf8("plain \xD8\xB3\xF0\x9F\x98\x80"));
  EXPECT_FALSE(kova::bytes_are_utf8("\xFF"));
  EXPECT_FALSE(kova::bytes_are_utf8("\xC0\xAF"));
  EXPECT_FALSE(kova::bytes_are_utf8("\xED\xA0\x80"));
  EXPECT_FALSE(kova::bytes_are_utf8("cut \xE2\x82"));
}

// A loader that accepts texts starting with "ok" and returns the rest.
kova::Result<std::string> load_ok(std::string_view b) {
  if (b.rfind("ok", 0) != 0) return kova::fail("expected ok", kova::ErrorKind::parse);
  return std::string(b.substr(2));
}

TEST_F(AtomicFileTest, RecoveryTable) {
  struct Case {
    const char* name;
    std::optional<std::string> file;
    std::optional<std::string> bak;
    kova::SetAside how;
    kova::LoadedFrom source;
    std::string value;
    std::string problem;
    std::optional<std::string> bad_after;   // content of the bad file afterwards
    std::optional<std::string> file_after;  // content of the file afterwards
  };
  const std::vector<Case> cases = {
      {"good file", "ok1", "ok2", kova::SetAside::copy, kova::LoadedFrom::file, "1", "",
       std::nullopt, "ok1"},
      {"missing file, good backup", std::nullopt, "ok2", kova::SetAside::copy,
       kova::LoadedFrom::backup, "2", "", std::nullopt, std::nullopt},
      {"missing both", std::nullopt, std::nullopt, kova::SetAside::copy, kova::LoadedFrom::nothing,
       "", "", std::nullopt, std::nullopt},
      {"damaged file copied aside", "junk", "ok2", kova::SetAside::copy, kova::LoadedFrom::backup,
       "2", "expected ok", "junk", "junk"},
      {"damaged file moved aside", "junk", "ok2", kova::SetAside::move, kova::LoadedFrom::backup,
       "2", "expected ok", "junk", std::nullopt},
      {"not text", "ok\xFF", "junk", kova::SetAside::copy, kova::LoadedFrom::nothing, "",
       "not text", "ok\xFF", "ok\xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir_ / c.name;
    fs::create_directories(folder);
    const fs::path file = folder / "alerts.json";
    if (c.file) put(file, *c.file);
    if (c.bak) put(folder / "alerts.bak", *c.bak);
    auto got = kova::read_with_recovery(file, load_ok, c.how);
    EXPECT_EQ(got.source, c.source);
    EXPECT_EQ(got.value.value_or(""), c.value);
    EXPECT_EQ(got.problem ? got.problem->text : "", c.problem);
    EXPECT_EQ(fs::exists(folder / "alerts.bad"), c.bad_after.has_value());
    if (c.bad_after) {
      EXPECT_EQ(slurp(folder / "alerts.bad"), *c.bad_after);
    }
    EXPECT_EQ(fs::exists(file), c.file_after.has_value());
    if (c.file_after) {
      EXPECT_EQ(slurp(file), *c.file_after);
    }
    if (c.bak) {
      EXPECT_EQ(slurp(folder / "alerts.bak"), *c.bak);  // reading never changes the backup
    }
  }
}

// Every companion copy is a private regular file, whatever the damaged file
// was (readable by others, or a link) and whatever sat at the companion's name.
TEST_F(AtomicFileTest, CompanionsArePrivateAndNeverFollowLinks) {
  struct Case {
    const char* name;
    kova::SetAside how;
    bool file_is_link;
    bool bad_is_link;
  };
  const Case cases[] = {
      {"copy of a shared file", kova::SetAside::copy, false, false},
      {"move of a shared file", kova::SetAside::move, false, false},
      {"copy through a link", kova::SetAside::copy, true, false},
      {"move of a link", kova::SetAside::move, true, false},
      {"copy over a link", kova::SetAside::copy, false, true},
      {"move over a link", kova::SetAside::move, false, true},
  };
  const auto mode_of = [](const fs::path& p) { return fs::symlink_status(p).permissions() & fs::perms::all; };
  const fs::perms private_file = fs::perms::owner_read | fs::perms::owner_write;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir_ / c.name;
    fs::create_directories(folder);
    const fs::path file = folder / "layout.json", bad = folder / "layout.bad";
    const fs::path elsewhere = folder / "elsewhere.json", victim = folder / "victim";
    put(victim, "keep me");
    ::chmod(victim.c_str(), 0644);
    put(c.file_is_link ? elsewhere : file, "damaged");
    ::chmod((c.file_is_link ? elsewhere : file).c_str(), 0644);
    if (c.file_is_link) fs::create_symlink(elsewhere, file);
    if (c.bad_is_link) fs::create_symlink(victim, bad);

    ASSERT_TRUE(kova::set_aside_bad_file(file, c.how));
    EXPECT_FALSE(fs::is_symlink(bad));
    EXPECT_EQ(slurp(bad), "damaged");
    EXPECT_EQ(mode_of(bad), private_file);
    EXPECT_EQ(slurp(victim), "keep me");
    EXPECT_EQ(mode_of(victim), fs::perms(0644));
    if (c.how == kova::SetAside::move) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
    } else {
      EXPECT_EQ(slurp(file), "damaged");
    }
    if (c.file_is_link) {  // the file the link named is left as it was
      EXPECT_EQ(slurp(elsewhere), "damaged");
      EXPECT_EQ(mode_of(elsewhere), fs::perms(0644));
    }
  }
  // The backup copy likewise.
  const fs::path file = dir_ / "alerts.json";
  put(file, "good 1");
  ::chmod(file.c_str(), 0644);
  ASSERT_TRUE(kova::write_file_keeping_backup(file, "good 2", [](std::string_view) { return true; }));
  EXPECT_EQ(mode_of(dir_ / "alerts.bak"), private_file);
}

}  // namespace
