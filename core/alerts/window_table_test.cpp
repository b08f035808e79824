#include "core/alerts/window_table.h"

#include <random>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include <gtest/gtest.h>

namespace kova::alerts {
namespace {

// Eight hashes for all keys, so runs are long and tags collide (the key text
// decides); the last group's home is the table's last cell, so its run wraps
// past the end. Random adds and drops agree with a reference map, through
// growth and the reuse of erased entries.
TEST(WindowTable, AgreesWithAReferenceMapUnderCollisions) {
  const auto crowded_hash = [](int k) -> uint64_t {
    return k % 8 == 7 ? ~uint64_t{0} - static_cast<uint64_t>(k % 2) : static_cast<uint64_t>(k % 8) << 61;
  };
  WindowTable table;
  std::unordered_map<std::string, int64_t> ref;
  std::mt19937_64 rng(9);
  for (int step = 0; step < 40'000; ++step) {
    const int k = static_cast<int>(rng() % 700);
    const std::string key = "C" + std::to_string(k);
    const uint64_t h = crowded_hash(k);
    WindowTable::Entry* e = table.find(key, h);
    ASSERT_EQ(e != nullptr, ref.contains(key)) << step;
    if (e) EXPECT_EQ(e->window.last_seen_ms, ref.at(key)) << step;
    if (rng() % 3 != 0) {
      if (e) continue;
      WindowTable::Entry& added = table.insert(key, h);
      // A reused entry comes back as a new window.
      ASSERT_TRUE(added.window.prints.empty()) << step;
      ASSERT_FALSE(added.window.last_fired_ms) << step;
      added.window.prints.push_back(KeptPrint{step, 1, 1.0, 1, 0});
      added.window.last_fired_ms = step;
      added.window.last_seen_ms = step;
      ref[key] = step;
    } else if (e) {
      table.erase(*e);
      ref.erase(key);
    }
    ASSERT_EQ(table.size(), ref.size()) << step;
  }
  size_t visited = 0;
  table.for_each([&](const WindowTable::Entry& e) {
    ++visited;
    ASSERT_TRUE(ref.contains(std::string(e.key())));
    EXPECT_EQ(e.window.last_seen_ms, ref.at(std::string(e.key())));
  });
  EXPECT_EQ(visited, ref.size());
}

// With its own hash: many keys through growth, look-ups by text, and `at`
// for a key not held.
TEST(WindowTable, GrowsAndFindsByKeyText) {
  WindowTable table;
  for (int i = 0; i < 10'000; ++i) {
    const std::string key = "SPY   260320C00" + std::to_string(400'000 + i);
    table.insert(key, WindowTable::hash_key(key)).window.contracts = i;
  }
  ASSERT_EQ(table.size(), 10'000u);
  EXPECT_EQ(table.at("SPY   260320C00409999").contracts, 9'999);
  EXPECT_TRUE(table.contains("SPY   260320C00400000"));
  EXPECT_FALSE(table.contains("SPY   260320C0040000"));
  EXPECT_FALSE(table.contains(""));
  EXPECT_THROW(table.at("QQQ"), std::out_of_range);
  table.clear();
  EXPECT_TRUE(table.empty());
  EXPECT_FALSE(table.contains("SPY   260320C00400000"));
}

}  // namespace
}  // namespace kova::alerts
