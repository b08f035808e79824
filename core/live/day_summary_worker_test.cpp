#include "core/live/day_summary_worker.h"

#include <gtest/gtest.h>

#include <future>

namespace kova::live {
namespace {

TEST(DaySummaryWorker, OneInFlightAndTheNewestWaiting) {
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  std::promise<void> started;
  std::mutex mu;
  std::vector<uint8_t> read;
  bool first = true;
  DaySummaryWorker worker([&](std::vector<uint8_t> frame) {
    if (first) {
      first = false;
      started.set_value();
      gate.wait();
    }
    std::lock_guard lock(mu);
    read.push_back(frame.at(0));
  });
  EXPECT_FALSE(worker.submit({1}));
  started.get_future().wait();  // frame 1 is being read
  EXPECT_FALSE(worker.submit({2}));
  EXPECT_TRUE(worker.submit({3}));  // replaces 2, still waiting
  release.set_value();
  worker.wait_idle();
  std::lock_guard lock(mu);
  EXPECT_EQ(read, (std::vector<uint8_t>{1, 3}));
}

}  // namespace
}  // namespace kova::live
