#include "core/alerts/print_queue.h"

#include <deque>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace kova::alerts {
namespace {

std::vector<int64_t> times_of(const PrintQueue& q) {
  std::vector<int64_t> out;
  for (const KeptPrint& k : q) out.push_back(k.time_ms);
  return out;
}

std::vector<int64_t> times_of(const std::deque<KeptPrint>& q) {
  std::vector<int64_t> out;
  for (const KeptPrint& k : q) out.push_back(k.time_ms);
  return out;
}

// Random pushes, out-of-order inserts (ties included), pops and clears agree
// with a deque through the ring's wrap, its moves between the two prints in
// place and the heap, and its growing and shrinking.
TEST(PrintQueue, AgreesWithADequeThroughWrapGrowthAndShrink) {
  std::mt19937_64 rng(5);
  PrintQueue q;
  std::deque<KeptPrint> ref;
  int64_t clock = 0;
  for (int step = 0; step < 60'000; ++step) {
    const uint64_t op = rng() % 100;
    // Runs of growth and of draining, so sizes cross every capacity both ways.
    const bool growing = (step / 3'000) % 2 == 0;
    if (op < (growing ? 55u : 25u)) {
      KeptPrint k{++clock, step, 1.5, static_cast<int32_t>(step), 0};
      q.push_back(k);
      ref.push_back(k);
    } else if (op < (growing ? 75u : 45u)) {
      // A late print: up to five back, sometimes equal to one held.
      KeptPrint k{clock - static_cast<int64_t>(rng() % 6), step, 2.5, static_cast<int32_t>(step), 1};
      q.insert_in_time_order(k);
      auto at = ref.end();
      while (at != ref.begin() && std::prev(at)->time_ms > k.time_ms) --at;
      ref.insert(at, k);
    } else if (op < 99) {
      if (ref.empty()) continue;
      ASSERT_EQ(q.front().size, ref.front().size) << step;
      q.pop_front();
      ref.pop_front();
    } else {
      q.clear();
      ref.clear();
    }
    ASSERT_EQ(q.size(), ref.size()) << step;
    ASSERT_EQ(q.empty(), ref.empty()) << step;
    if (!ref.empty()) {
      ASSERT_EQ(q.back().size, ref.back().size) << step;
      const size_t i = rng() % ref.size();
      ASSERT_EQ(q[i].size, ref[i].size) << step;
    }
    if (step % 997 == 0) {
      ASSERT_EQ(times_of(q), times_of(ref)) << step;
    }
  }
}

// Copies and moves keep the prints, in place or on the heap, and leave the
// source usable.
TEST(PrintQueue, CopiesAndMovesKeepThePrints) {
  for (int n : {0, 1, 2, 3, 40}) {
    SCOPED_TRACE(n);
    PrintQueue q;
    for (int i = 0; i < n + 3; ++i) q.push_back(KeptPrint{i, i, 0, i, 0});
    for (int i = 0; i < 3; ++i) q.pop_front();  // the ring no longer starts at 0
    std::vector<int64_t> want;
    for (int i = 3; i < n + 3; ++i) want.push_back(i);
    PrintQueue copy(q);
    EXPECT_EQ(times_of(copy), want);
    PrintQueue moved(std::move(q));
    EXPECT_EQ(times_of(moved), want);
    EXPECT_TRUE(q.empty());
    q.push_back(KeptPrint{99, 0, 0, 0, 0});
    EXPECT_EQ(times_of(q), std::vector<int64_t>{99});
    copy = moved;
    moved = std::move(q);
    EXPECT_EQ(times_of(copy), want);
    EXPECT_EQ(times_of(moved), std::vector<int64_t>{99});
  }
}

}  // namespace
}  // namespace kova::alerts
