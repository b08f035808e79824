#include "native/src/tools/realtime_gex/alerts/chime_player.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace kova::tools::realtime_gex {
namespace {

TEST(GexChimePlayer, PlaysOffTheCallingThreadAndTheNewestLast) {
  std::mutex mu;
  std::vector<std::vector<uint8_t>> played;
  std::vector<std::thread::id> threads;
  set_background_chime_player([&](const std::vector<uint8_t>& wav) {
    std::lock_guard lock(mu);
    played.push_back(wav);
    threads.push_back(std::this_thread::get_id());
  });
  const std::vector<uint8_t> a{1, 2}, b{3}, c{4, 5, 6};
  play_chime_in_background(a);
  play_chime_in_background(b);
  play_chime_in_background(c);
  wait_for_background_chimes();
  set_background_chime_player({});
  std::lock_guard lock(mu);
  ASSERT_FALSE(played.empty());
  EXPECT_LE(played.size(), 3u);  // a chime not yet started gives way to a newer one
  EXPECT_EQ(played.back(), c);
  for (const std::thread::id& id : threads) EXPECT_NE(id, std::this_thread::get_id());
}

}  // namespace
}  // namespace kova::tools::realtime_gex
