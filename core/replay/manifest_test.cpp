#include "core/replay/manifest.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <boost/json/value.hpp>

#include "core/replay/recorded_days.h"
#include "core/time/market_calendar.h"

namespace kova::replay {
namespace {

std::string entry(std::string_view m, std::string_view epoch, std::string extra = "",
                  std::string file = "") {
  if (file.empty()) file = std::string(m) + "-" + std::string(epoch) + ".jsonl.gz";
  return R"({"m":")" + std::string(m) + R"(","epoch":")" + std::string(epoch) + R"(","file":")" +
         file + "\"" + extra + "}";
}

std::vector<Minute> usable_minutes(const std::string& minutes_json) {
  auto wire = read_wire_manifest(R"({"minutes":[)" + minutes_json + "]}");
  EXPECT_TRUE(wire) << wire.error().text;
  std::vector<Minute> out;
  size_t cursor = 0;
  while (auto m = next_valid_minute(wire->minutes, &cursor)) out.push_back(*m);
  return out;
}

TEST(Manifest, KeepsOnlyUsableMinutes) {
  struct Case {
    const char* name;
    std::string entry;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"2359", entry("2359", "a1"), true},
      {"2400", entry("2400", "a1"), false},
      {"0960", entry("0960", "a1"), false},
      {"930", entry("930", "a1"), false},
      {"upper-case epoch", entry("0930", "A1"), false},
      {"hyphen in epoch", entry("0930", "a-1"), false},
      {"25-character epoch", entry("0930", std::string(25, 'a')), false},
      {"24-character epoch", entry("0930", std::string(24, 'a')), true},
      {"file from n0 and n1", entry("0930", "a1", R"(,"n0":5,"n1":9)", "5-9.jsonl.gz"), false},
      {"bytes 64 MiB", entry("0930", "a1", R"(,"bytes":67108864)"), true},
      {"bytes 64 MiB + 1", entry("0930", "a1", R"(,"bytes":67108865)"), false},
      {"rows 5.0", entry("0930", "a1", R"(,"rows":5.0)"), false},
      {"rows -1", entry("0930", "a1", R"(,"rows":-1)"), false},
      {"m as a number", R"({"m":930,"epoch":"a1","file":"930-a1.jsonl.gz"})", false},
      {"no file", R"({"m":"0930","epoch":"a1"})", false},
      {"an array of seven", R"(["0930","a1",1,2,3,4,"0930-a1.jsonl.gz"])", true},
      {"not an object", "17", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(usable_minutes(c.entry).size(), c.kept ? 1u : 0u);
  }
  const auto bare = usable_minutes(entry("1330", "e1"));
  ASSERT_EQ(bare.size(), 1u);
  EXPECT_EQ(bare[0].n0 + bare[0].n1 + bare[0].rows + bare[0].bytes, 0u);
}

TEST(Manifest, DocumentsAreReadStrictly) {
  EXPECT_TRUE(read_wire_manifest(R"(["2026-03-09",[],[1,2]])"));
  EXPECT_EQ(read_wire_manifest(R"({"gaps":[1,2,3]})")->gap_count, 3u);
  EXPECT_TRUE(read_wire_manifest("{\"day\":\"2026-03-09\",\"x\":\"\xff\"}"));  // read as U+FFFD
  for (const char* bad : {R"({"day":"a","day":"b"})", R"({"day":5})", R"({"minutes":{}})",
                          R"({"gaps":"none"})", R"({} x)", "7"})
    EXPECT_FALSE(read_wire_manifest(bad)) << bad;
}

TEST(Manifest, PlayingOrderAndBounds) {
  // Epoch b first appears at 09:30, epoch a at 09:31: at 09:31 b comes first.
  auto minutes = playing_order(usable_minutes(
      entry("0931", "a", R"(,"n0":900)") + "," + entry("0931", "a", R"(,"n0":400)") + "," +
      entry("0931", "b", R"(,"n0":1)") + "," + entry("0930", "b", R"(,"n0":7)")));
  ASSERT_EQ(minutes.size(), 3u);
  EXPECT_EQ(minutes[0].m, "0930");
  EXPECT_EQ(minutes[1].epoch, "b");
  EXPECT_EQ(minutes[2].n0, 400u);  // the duplicate with the smaller n0 stays

  DayManifest one{"2026-03-09", usable_minutes(entry("1330", "e")), 0};
  auto bounds = replay_bounds(one);
  ASSERT_TRUE(bounds);
  EXPECT_EQ(bounds->first, 20'521LL * 86'400'000 + 810 * 60'000);
  EXPECT_EQ(bounds->second - bounds->first, 60'000);
  one.day = "someday";
  EXPECT_FALSE(replay_bounds(one));
}

TEST(Manifest, PathsEncodeTheirValues) {
  EXPECT_EQ(manifest_path("2026-03-09"), "/api/live/day/manifest?day=2026-03-09");
  EXPECT_EQ(minute_file_path("2026-03-09", "0930-a1.jsonl.gz&x=1"),
            "/api/live/day/file?day=2026-03-09&name=0930-a1.jsonl.gz%26x%3D1");
}

class RecordedDaysTest : public ::testing::Test {
 public:
  // 2026-03-09 15:00 New York.
  ManualClock clock{(20'521LL * 86'400 + 19 * 3'600) * 1'000'000};
  std::map<std::string, tl::expected<std::string, FetchFailure>> answers;
  FetchBytes fetch = [this](std::string_view path, uint64_t limit) -> tl::expected<std::string, FetchFailure> {
    EXPECT_EQ(limit, kManifestLimit);
    const std::string day(path.substr(path.find('=') + 1));
    std::lock_guard g(mu);
    asked.push_back(day);
    auto it = answers.find(day);
    if (it == answers.end()) return tl::unexpected(FetchFailure{404, "The server answered 404."});
    return it->second;
  };
  std::mutex mu;
  std::vector<std::string> asked;
  static std::string day_with(const std::string& day, const std::string& m) {
    return R"({"day":")" + day + R"(","minutes":[)" + entry(m, "e", R"(,"rows":10)") + "," +
           entry("0930", "e", R"(,"rows":5)") + "]}";
  }
};

TEST_F(RecordedDaysTest, ListsTheDaysThatHoldMinutes) {
  answers["2026-03-08"] = day_with("2026-03-08", "1400");
  answers["2026-03-09"] = R"({"minutes":[]})";
  auto r = list_recorded_minutes(fetch, clock);
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ((*r)[0].manifest->day, "2026-03-08");
  EXPECT_EQ((*r)[0].rows, 15u);
  EXPECT_EQ((*r)[0].end_ms - (*r)[0].start_ms, (14 * 60 - 570 + 1) * 60'000LL);
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked.front(), "2026-03-03");
  EXPECT_EQ(asked.back(), "2026-03-10");
}

TEST_F(RecordedDaysTest, FailuresAndTheSessionSentinel) {
  auto r = list_recorded_minutes(fetch, clock);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "The server answered 404.");

  for (int d = 3; d <= 10; ++d) answers[fmt::format("2026-03-{:02}", d)] = R"({"minutes":[]})";
  EXPECT_TRUE(list_recorded_minutes(fetch, clock)->empty());  // read, but nothing recorded

  answers["2026-03-09"] = day_with("2026-03-09", "1000");
  answers["2026-03-10"] = tl::unexpected(FetchFailure{401, "no"});
  auto expired = list_recorded_minutes(fetch, clock);
  ASSERT_FALSE(expired);
  EXPECT_EQ(expired.error(), "401");

  answers["2026-03-10"] = R"({"minutes":[]})";
  answers["2026-03-03"] = day_with("2026-03-02", "1000");  // answered for the day before
  answers["2026-03-09"] = R"({"minutes":[)";
  auto other = list_recorded_minutes(fetch, clock);
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error(), "the platform answered for another day");
}

}  // namespace
}  // namespace kova::replay
