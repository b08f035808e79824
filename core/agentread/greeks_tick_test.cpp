#include "core/agentread/greeks_tick.h"

#include <gtest/gtest.h>

#include <map>

#include "core/chain/chain_status.h"
#include "core/chain/chain_store.h"
#include "core/greeks/greeks_board.h"
#include "core/local/answer_cache.h"
#include "platform/clock.h"

namespace kova::agentread {
namespace {

std::shared_ptr<const GreeksBoard> tick_board(int64_t built_at) {
  auto b = std::make_shared<GreeksBoard>();
  b->figures = BoardFigures{};
  b->built_at_ms = built_at;
  return b;
}

struct TickFixture {
  ManualClock clock;
  std::map<std::string, std::shared_ptr<const GreeksBoard>> boards;
  std::shared_ptr<const GreeksBoard> next;
  std::map<std::pair<uint64_t, uint64_t>, local::LocalAnswer> cache;
  int events = 0, derives = 0;
  bool derive_none = false;
  std::vector<std::pair<std::string, bool>> wanted{{"SPX", false}};

  GreeksTickHooks hooks() {
    GreeksTickHooks h;
    h.clock = &clock;
    h.wanted = [this](int64_t) { return wanted; };
    h.current_board = [this](const std::string& t) { return boards[t]; };
    h.build_board = [this](const std::string& t, bool) {
      if (next) boards[t] = next;
      return boards[t];
    };
    h.registrations = [this](const std::string&) {
      BoardRegistration r;
      r.key = 7;
      r.derive = [this](const local::LocalAnswer&, const GreeksBoard&) -> std::optional<local::LocalAnswer> {
        ++derives;
        if (derive_none) return std::nullopt;
        return local::LocalAnswer::of(42);
      };
      return std::vector<BoardRegistration>{r};
    };
    h.cached = [this](uint64_t k, uint64_t c) { return cache.contains({k, c}); };
    h.put = [this](uint64_t k, uint64_t c, local::LocalAnswer a) { cache[{k, c}] = std::move(a); };
    h.post_changed = [this] { ++events; };
    return h;
  }
};

TEST(GreeksTick, RebuiltBoardsPutTheirAnswersAgain) {
  TickFixture f;
  f.next = tick_board(100);
  EXPECT_TRUE(greeks_tick_cycle(f.hooks()));
  EXPECT_EQ(f.events, 1);
  EXPECT_EQ(f.derives, 1);
  EXPECT_EQ(*f.cache.at({7, 100}).get<int>(), 42);
  // The same board object: nothing rebuilt, no event.
  f.next = nullptr;
  EXPECT_FALSE(greeks_tick_cycle(f.hooks()));
  EXPECT_EQ(f.events, 1);
  // A new board with the same stamp: the lookup hits, nothing is stored, the
  // event still goes out.
  f.next = tick_board(100);
  EXPECT_TRUE(greeks_tick_cycle(f.hooks()));
  EXPECT_EQ(f.derives, 1);
  EXPECT_EQ(f.events, 2);
  // A builder with nothing to give stores the fixed text.
  f.derive_none = true;
  f.next = tick_board(200);
  greeks_tick_cycle(f.hooks());
  EXPECT_EQ(f.cache.at({7, 200}).error, kChainMissesPaneText);
}

// The terminal's hooks read the board context they were given: its store's
// asks, boards, registrations and answer cache, never the process-wide ones.
TEST(GreeksTick, HooksReadTheirBoardContext) {
  ManualClock clock;
  ChainStatusTable status;
  local::LocalAnswerCache cache;
  ChainStore store{clock, status, cache};
  const std::shared_ptr<GreeksBoardContext> ctx = make_greeks_board_context(store);
  const GreeksTickHooks h = greeks_tick_hooks(ctx);
  ctx->wants->mark("IWM", true);
  EXPECT_EQ(h.wanted(0), (std::vector<std::pair<std::string, bool>>{{"IWM", true}}));
  EXPECT_FALSE(h.current_board("IWM"));
  const auto board = h.build_board("IWM", false);
  ASSERT_TRUE(board);
  EXPECT_EQ(board->message, "the option chain has not arrived yet");
  EXPECT_EQ(h.current_board("IWM"), board);
  ASSERT_EQ(h.boards().size(), 1u);
  store.derivations[3] = ChainDerivation{"IWM", 0, {}, {}};
  EXPECT_EQ(h.registrations("IWM").size(), 1u);
  h.put(3, 9, local::LocalAnswer::of(1));
  EXPECT_TRUE(cache.lookup(3, 9));
  EXPECT_TRUE(h.cached(3, 9));
}

TEST(GreeksTick, BoardsWithoutFiguresAndIdleCycles) {
  TickFixture f;
  f.next = std::make_shared<GreeksBoard>();
  EXPECT_FALSE(greeks_tick_cycle(f.hooks()));
  f.wanted.clear();
  EXPECT_FALSE(greeks_tick_cycle(f.hooks()));
  EXPECT_EQ(f.events, 0);
  EXPECT_EQ(greeks_tick_sleep_ms(0), 150);
  EXPECT_EQ(greeks_tick_sleep_ms(99), 51);
  EXPECT_EQ(greeks_tick_sleep_ms(100), 50);
  EXPECT_EQ(greeks_tick_sleep_ms(-1), 150);
}

TEST(GreeksTick, WorkerSleepsAtLeastFiftyMs) {
  TickFixture f;
  f.wanted.clear();
  std::atomic<bool> stop{false};
  auto h = f.hooks();
  int cycles = 0;
  h.wanted = [&](int64_t) {
    if (++cycles == 3) stop = true;
    return std::vector<std::pair<std::string, bool>>{};
  };
  tape_read_worker(h, &stop);
  const auto sleeps = f.clock.sleeps();
  ASSERT_EQ(sleeps.size(), 3u);
  for (int64_t s : sleeps) EXPECT_EQ(s, 150);
}

TEST(GreeksTick, TenSecondWindowOfAsks) {
  ManualClock clock;
  ChainWants table(clock);
  table.mark("SPX", true);
  clock.advance_ms(100);
  table.mark("QQQ", false);
  clock.advance_ms(9'900);  // SPX asked 10.0 s ago, QQQ 9.9 s ago
  const int64_t since = clock.monotonic_ns() - 10'000'000'000 + 1;
  const auto wanted = table.wanted_since(since);
  ASSERT_EQ(wanted.size(), 1u);
  EXPECT_EQ(wanted[0].first, "QQQ");
}

TEST(GreeksTick, DrawWindowsReportedAfterTenSeconds) {
  reset_greeks_draw_stats();
  record_greeks_draw("SPX", 730, 0);
  record_greeks_draw("SPX", 100, 1'000'000);
  EXPECT_TRUE(take_greeks_draw_reports(9'999'999'999).empty());
  const auto lines = take_greeks_draw_reports(10'000'000'000);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "SPX: 2 draws in 10 s, worst age 730 ms");
  EXPECT_TRUE(take_greeks_draw_reports(20'000'000'000).empty());
}

// With the greeks log on, a report cycle lists every board held (asked for
// or not) with how long its last build took, then the draw reports.
TEST(GreeksTick, GreeksLogListsEveryBoardWithItsBuildTime) {
  reset_greeks_draw_stats();
  TickFixture f;
  f.wanted.clear();
  auto spx = std::make_shared<GreeksBoard>();
  spx->figures = BoardFigures{};
  spx->figures->spot = 5012.5;
  spx->figures->source_counts[0] = 3;
  spx->price_source = "market";
  spx->clock_ms = 1'783'020'600'000;  // 15:30 New York
  spx->iv_update_counts[0] = 2;
  spx->iv_update_counts[1] = 1;
  spx->iv_update_counts[2] = 4;
  auto qqq = std::make_shared<GreeksBoard>();
  qqq->clock_ms = 1'783'020'600'000;
  GreeksTickHooks h = f.hooks();
  h.greeks_log = true;
  h.boards = [&] { return std::vector<BuiltBoard>{{"QQQ", qqq, 400'000}, {"SPX", spx, 12'999'999}}; };
  std::vector<std::string> lines;
  h.stderr_line = [&](const std::string& l) { lines.push_back(l); };
  greeks_tick_cycle(h);
  EXPECT_TRUE(lines.empty());  // no report due: no summary either
  record_greeks_draw("SPX", 40, f.clock.monotonic_ns());
  f.clock.advance_ms(10'000);
  greeks_tick_cycle(h);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0],
            "greeks: QQQ: price 0 (), tape at 15:30, IV quote 0 trade 0 smile 0 snapshot 0 none 0, prints solved 0 "
            "refused 0, computed in 0 ms");
  EXPECT_EQ(lines[1],
            "greeks: SPX: price 5012.5 (market), tape at 15:30, IV quote 3 trade 0 smile 0 snapshot 0 none 0, prints "
            "solved 3 refused 4, computed in 12 ms");
  EXPECT_EQ(lines[2], "greeks: SPX: 1 draws in 10 s, worst age 40 ms");
}

}  // namespace
}  // namespace kova::agentread
