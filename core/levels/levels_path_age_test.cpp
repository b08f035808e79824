#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/levels/device_levels.h"
#include "core/levels/levels_path_age.h"
#include "core/time/market_calendar.h"

namespace kova {
namespace {

// The push store as the levels see it: held documents and the live keys.
struct AgePushFake {
  std::map<std::string, bool> held;
  std::optional<std::vector<std::string>> keys;
  bool refused = false;
  int64_t now = (int64_t{20'000} * 86'400 + 15 * 3600) * 1000;

  DeviceLevelsSources sources() {
    DeviceLevelsSources s;
    s.doc_exists = [this](std::string_view p) { return held.contains(std::string(p)); };
    s.chain_books_refused = [this] { return refused; };
    s.live_sub_keys = [this](std::string_view) { return keys; };
    s.now_ms = [this] { return now; };
    return s;
  }
  int64_t today() const { return now / 86'400'000; }
};

TEST(LocalLevelsPathAge, FollowsTheHeldLiveExpiries) {
  AgePushFake push;
  const int64_t t = push.today();
  DeviceLevels dl(push.sources());
  const std::string zero = "local:levels/futures?symbol=ES&root=ES&dte=0dte";
  const std::string all = "local:levels/futures?symbol=ES&root=ES&dte=all";
  EXPECT_EQ(local_levels_path_age(&dl, "/api/levels?symbol=ES"), 10'000);
  EXPECT_EQ(local_levels_path_age(&dl, "local:levels/bad"), 10'000);
  // No engine: a device levels path wants no live keys.
  EXPECT_EQ(local_levels_path_age(nullptr, all), 8'000);
  EXPECT_EQ(local_levels_path_age(nullptr, "/api/levels?symbol=ES"), 10'000);
  // No live keys wanted for the root.
  EXPECT_EQ(local_levels_path_age(&dl, all), 8'000);
  push.keys = std::vector<std::string>{day_text(t), day_text(t + 3), "not a date"};
  // Wanted but nothing held yet.
  EXPECT_EQ(local_levels_path_age(&dl, all), 300'000);
  // Held, but not the expiry a same-day read selects.
  push.held[chain_expiry_path("ES", t + 3)] = true;
  EXPECT_EQ(local_levels_path_age(&dl, zero), 300'000);
  EXPECT_EQ(local_levels_path_age(&dl, all), 2'000);
  push.held[chain_expiry_path("ES", t)] = true;
  EXPECT_EQ(local_levels_path_age(&dl, zero), 2'000);
  // A consolidated read of an index with a futures group selects every expiry.
  push.held.erase(chain_expiry_path("ES", t));
  EXPECT_EQ(local_levels_path_age(&dl, "local:levels/consolidated?symbol=SPX&root=ES&dte=0dte"), 2'000);
  // Refused chain books: the slow platform rhythm.
  push.refused = true;
  EXPECT_EQ(local_levels_path_age(&dl, all), 10'000);
}

}  // namespace
}  // namespace kova
