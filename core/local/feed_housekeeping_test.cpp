#include "core/local/feed_housekeeping.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "core/live/live_command.h"

namespace kova::local {
namespace {

TEST(FeedHousekeeping, RefreshPeriods) {
  const std::pair<const char*, int64_t> cases[] = {
      {"core:pulse", 1'000},          {"core:status?symbol=SPX", 1'000}, {"core:edge_scan", 1'000},
      {"core:greeks?symbol=SPY", 100}, {"core:prints?last=", 120},        {"core:prints?symbol=SPY&last=5", 120},
      {"core:prints?symbol=SPY", 250}, {"core:prints?last", 250},         {"core:scan", 250},
      {"/api/news", 250},             {"", 250},
  };
  for (auto [path, ms] : cases) EXPECT_EQ(local_request_refresh_ms(path), ms) << path;
}

TEST(FeedHousekeeping, MinuteGates) {
  MinuteGate trim(false);
  EXPECT_FALSE(trim.pass(1'000));  // the first tick only arms it
  EXPECT_FALSE(trim.pass(6'000));
  EXPECT_FALSE(trim.pass(60'999));
  EXPECT_TRUE(trim.pass(61'000));
  EXPECT_FALSE(trim.pass(66'000));
  EXPECT_TRUE(trim.pass(200'000));
  MinuteGate log(true);
  EXPECT_TRUE(log.pass(5'000));  // the first tick writes
  EXPECT_FALSE(log.pass(10'000));
  EXPECT_TRUE(log.pass(65'000));
}

struct HousekeepingDir {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("kova-housekeeping-" + std::to_string(::getpid()));
  HousekeepingDir() { std::filesystem::create_directories(dir / "self"); }
  ~HousekeepingDir() { std::filesystem::remove_all(dir); }
};

TEST(FeedHousekeeping, MemoryLine) {
  HousekeepingDir d;
  MemoryTapeFigures t;
  t.core_bytes = 3 * 1'048'576;
  t.prints_held = 42;
  const MemoryPairs pairs = {{"pane_answers", 3}, {"models", 7}};
  // Without the status files.
  EXPECT_EQ(memory_line(1'768'600'000'999, (d.dir / "none").string(), t, pairs),
            "1768600000 rss_mb -1.0 anon_mb -1.0 file_mb -1.0 shmem_mb -1.0 threads ? heap_main_mb 0.0 core_mb 3.0 "
            "raw_mb 0.0 totals_mb 0.0 rings_mb 0.0 caches_mb 0.0 prints_held 42 contracts 0 summarised 0 "
            "pane_answers 3 models 7\n");
  std::ofstream(d.dir / "self/statm") << "1000 2560 30 4 0 5 0\n";
  std::ofstream(d.dir / "self/status") << "Name:\tkova\nRssAnon:\t  2048 kB\nRssFile:\t512 kB\nThreads:\t11\n";
  EXPECT_EQ(memory_line(5'000, d.dir.string(), {}, {}),
            "5 rss_mb 10.0 anon_mb 2.0 file_mb 0.5 shmem_mb -1.0 threads 11 heap_main_mb 0.0 core_mb 0.0 raw_mb 0.0 "
            "totals_mb 0.0 rings_mb 0.0 caches_mb 0.0 prints_held 0 contracts 0 summarised 0\n");
}

TEST(FeedHousekeeping, MemoryLogFileIsPrivateAndNeverFollowsALink) {
  HousekeepingDir d;
  const auto file = d.dir / "mem.log";
  ASSERT_TRUE(append_memory_line(file.string(), "a\n"));
  ASSERT_TRUE(append_memory_line(file.string(), "b\n"));
  std::ifstream in(file);
  std::string all((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(all, "a\nb\n");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const auto link = d.dir / "link.log";
  std::filesystem::create_symlink(file, link);
  EXPECT_FALSE(append_memory_line(link.string(), "c\n"));
}

TEST(FeedHousekeeping, FillingTodayNotes) {
  using K = live::DayCatchup::Kind;
  live::DayCatchup c;
  const int64_t now = 1'768'600'000'000;
  auto note = [&](bool ar) { return filling_today_note(c, ar, now, [](const live::DayCatchup&, bool a) {
                                return std::string(a ? "ملاحظة" : "the note");
                              }); };
  EXPECT_FALSE(note(false));
  c.kind = K::asked;
  EXPECT_EQ(note(false),
            "Filling today: the day so far is on its way from the server (its day summary); until it arrives the "
            "figures count from this terminal's start.");
  c.kind = K::retry;
  c.reason_text = "the server could not give it (busy)";
  c.next_ms = now + 4'001;
  EXPECT_EQ(note(false),
            "Filling today: the server's day summary was not used yet (the server could not give it (busy)); asked "
            "again in 5 s. Until it arrives the figures count from this terminal's start.");
  c.next_ms = now - 10;  // passed: 0 s
  EXPECT_EQ(note(true), "يُملأ اليوم: لم يُستخدم ملخص الخادم بعد (the server could not give it (busy)); يُطلب مرة أخرى "
                        "خلال 0 ث. حتى يصل تُحتسب الأرقام منذ بدء هذه المحطة.");
  c.kind = K::applied;
  EXPECT_EQ(note(false), "Today so far: the note; no single prints before this terminal started.");
  EXPECT_EQ(note(true), "اليوم حتى الآن: ملاحظة، دون صفقات منفردة قبل بدء هذه المحطة.");
  c.kind = K::gave_up;
  EXPECT_EQ(note(false),
            "The server's day summary did not come (the server could not give it (busy)); the figures count from "
            "this terminal's start.");
  EXPECT_EQ(note(true), "لم يصل ملخص اليوم من الخادم؛ الأرقام محتسبة منذ بدء هذه المحطة.");
}

}  // namespace
}  // namespace kova::local
