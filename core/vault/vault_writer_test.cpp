#include "core/vault/vault_writer.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/tape/tape_test_util.h"
#include "core/time/market_calendar.h"
#include "core/vault/vault_test_support.h"
#include "testing/fake_clock.h"

namespace kova::vault {
namespace {

namespace fs = std::filesystem;
using tape::testing::feed_print;
using tape::testing::kDay;
using tape::testing::kEpochUs;

constexpr uint64_t kWriterTag = 77;

// Waits (really, briefly) for a condition the writer thread brings about.
template <class F>
bool eventually(F f) {
  for (int i = 0; i < 400; ++i) {
    if (f()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return f();
}

class VaultWriterTest : public testing::VaultFolderTest {
 public:
  std::shared_ptr<VaultWriter> make(std::optional<int64_t> fixed_day = kDay,
                                    uint64_t limit = kSegmentLimit) {
    VaultWriterConfig c;
    c.root = root_;
    c.protector = std::make_shared<testing::TestProtector>();
    c.member_tag = kWriterTag;
    c.segment_limit = limit;
    c.fixed_day = fixed_day;
    c.clock = &clock_;
    auto w = std::make_shared<VaultWriter>(std::move(c));
    EXPECT_TRUE(w->open_vault_day(fixed_day.value_or(kDay)));
    return w;
  }
  void print(VaultWriter& w, int i = 0) {
    std::vector<tape::FeedPrint> p = {feed_print("SPX", i * 1000)};
    w.print_batch("k", {}, 0, p);
  }
  void stop(VaultWriter& w) {
    w.request_stop();
    clock_.release_all();
    w.wait_stopped();
  }
  fs::path seg(uint32_t n, int64_t day = kDay) const {
    return root_ / day_text(day) / segment_file_name(n);
  }
  kova::testing::FakeClock clock_{kEpochUs + 10 * 3'600'000'000};
};

TEST_F(VaultWriterTest, WakesEveryThreeSecondsOrAtEightMegabytes) {
  auto w = make();
  ASSERT_TRUE(w->start_thread(w));
  // Nothing queued: the wakes write nothing.
  clock_.advance_ms(3'100);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(fs::exists(seg(0)));

  print(*w);
  clock_.advance_ms(2'000);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(fs::exists(seg(0)));
  clock_.advance_ms(1'100);
  EXPECT_TRUE(eventually([&] { return fs::exists(seg(0)) && w->pending_bytes() == 0; }));
  const auto size = fs::file_size(seg(0));

  // Past 8 MiB the writer goes at once, with the clock standing still.
  std::vector<std::string> big(1, std::string(8'400'000, 'x'));
  w->watched_lists(big, {});
  EXPECT_TRUE(eventually([&] { return fs::file_size(seg(0)) > size + 1000; }));
  stop(*w);
  EXPECT_FALSE(w->stored_message());
}

TEST_F(VaultWriterTest, RotatesSegmentsAtTheLimit) {
  auto w = make(kDay, 4096);
  int i = 0;
  while (!fs::exists(seg(1)) && i < 500) {
    for (int k = 0; k < 10; ++k) print(*w, i++);
    ASSERT_TRUE(w->write_pending_block());
  }
  ASSERT_TRUE(fs::exists(seg(1)));
  EXPECT_GE(fs::file_size(seg(0)), 4096u);
  EXPECT_LT(fs::file_size(seg(1)), 4096u);
}

TEST_F(VaultWriterTest, TheDayChangeClosesAndPurgesUntilTheTapeRolls) {
  // 23:59:58 New York of kDay.
  clock_.set_wall_us(kEpochUs + 86'398'000'000);
  auto w = make(std::nullopt);
  print(*w);
  ASSERT_TRUE(w->write_pending_block());
  w->check_day();
  EXPECT_TRUE(w->is_open());
  clock_.advance_ms(3'000);  // 00:00:01 of the next day
  w->check_day();
  EXPECT_FALSE(w->is_open());
  EXPECT_FALSE(w->stored_message());
  EXPECT_TRUE(fs::is_empty(root_));
  print(*w);  // dropped: nothing until the store rolls
  EXPECT_EQ(w->pending_bytes(), 0u);

  tape::DayCarryover carry{"run-9", {{"tape:all", {}, 0, true}}, {"SPX"}, {}};
  w->begin_day(kDay + 1, carry);
  EXPECT_TRUE(w->is_open());
  EXPECT_TRUE(fs::exists(root_ / day_text(kDay + 1) / "key.dv"));
  EXPECT_GT(w->pending_bytes(), 0u);  // run, stream, watched lists
}

TEST_F(VaultWriterTest, AFailedWriteStopsTheDayAndDeletesIt) {
  auto w = make();
  fs::remove_all(root_ / day_text(kDay));
  print(*w);
  EXPECT_FALSE(w->write_pending_block());
  EXPECT_EQ(w->stored_message(), "a write failed: No such file or directory");
  EXPECT_FALSE(w->is_open());
  EXPECT_TRUE(fs::is_empty(root_));
  print(*w);
  EXPECT_EQ(w->pending_bytes(), 0u);
  // A stopped vault is not started again by a day roll.
  w->begin_day(kDay + 1, {});
  EXPECT_FALSE(w->is_open());
}

TEST_F(VaultWriterTest, ABlockTakenBeforeANewDayIsDropped) {
  auto w = make();
  print(*w);
  auto taken = w->take_pending_block();
  ASSERT_TRUE(taken);
  ASSERT_TRUE(w->open_vault_day(kDay + 1));
  EXPECT_FALSE(w->write_block(std::move(*taken)));
  EXPECT_FALSE(fs::exists(seg(0, kDay + 1)));
  EXPECT_FALSE(w->stored_message());
}

TEST_F(VaultWriterTest, TooMuchPendingStopsWithTheDiskDidNotKeepUp) {
  auto w = make();
  std::vector<std::string> huge(1, std::string(134'217'728, 'x'));
  w->watched_lists(huge, {});
  EXPECT_EQ(w->stored_message(), "the disk did not keep up");
  EXPECT_EQ(w->pending_bytes(), 0u);
  EXPECT_TRUE(fs::is_empty(root_));
}

TEST_F(VaultWriterTest, SignOutStopsThePurgesAndEndsTheThread) {
  auto w = make();
  ASSERT_TRUE(w->start_thread(w));
  print(*w);
  w->sign_out();
  clock_.release_all();
  w->wait_stopped();
  EXPECT_EQ(w->stored_message(), "signed out");
  EXPECT_TRUE(fs::is_empty(root_));
}

}  // namespace
}  // namespace kova::vault
