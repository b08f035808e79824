#include "testing/fake_gateway.h"

#include <gtest/gtest.h>

#include <map>

#include "core/feed/byte_cursor.h"
#include "core/live/ws_client.h"
#include "core/summary/day_summary.h"
#include "testing/day_summary_encoder.h"

namespace kova::testing {
namespace {

using namespace std::chrono_literals;

TEST(SyntheticDay, SeededSkewedAndVaried) {
  const SyntheticDayOptions o{.seed = 5, .tickers = 500, .prints = 20'000};
  const SyntheticDay a = make_synthetic_day(o);
  const SyntheticDay b = make_synthetic_day(o);
  ASSERT_EQ(a.prints.size(), 20'000u);
  EXPECT_EQ(a.tickers, b.tickers);
  EXPECT_EQ(synthetic_json_row(a, a.prints[123]), synthetic_json_row(b, b.prints[123]));
  EXPECT_NE(make_synthetic_day({.seed = 6, .tickers = 500, .prints = 100}).prints[5].time_us, a.prints[5].time_us);

  std::map<uint32_t, size_t> per_ticker;
  size_t repeats = 0, wide = 0, late = 0, blocks = 0;
  int64_t newest = 0;
  std::array<size_t, 3> sides{};
  for (const auto& p : a.prints) {
    ++per_ticker[p.ticker];
    repeats += p.repeated;
    wide += static_cast<uint64_t>(p.ask_cents) - p.price_cents > 327;
    if (!p.repeated) {
      late += p.time_us < newest;
      newest = std::max(newest, p.time_us);
    }
    blocks += p.size >= 500;
    ++sides[p.side];
  }
  EXPECT_GT(per_ticker[0], a.prints.size() / 20);  // the busiest name carries a large share
  EXPECT_GT(per_ticker.size(), 200u);               // and the tail is long
  EXPECT_GT(repeats, 0u);
  EXPECT_GT(wide, 0u);
  EXPECT_GT(late, 0u);
  EXPECT_GT(blocks, 0u);
  for (size_t s : sides) EXPECT_GT(s, 0u);
  EXPECT_EQ(synthetic_contract(a, a.prints[0]).size(), std::max<size_t>(6, a.tickers[a.prints[0].ticker].size()) + 15);
}

TEST(FakeGateway, HelloResumeStatusAndMarketFrames) {
  auto ca = *TestCa::create();
  auto day = std::make_shared<const SyntheticDay>(make_synthetic_day({.tickers = 20, .prints = 1'000}));
  auto gw = *FakeGateway::start(ca.server().identity, day, {.run = "r7", .rows_per_frame = 300});
  live::WsConnectOptions opts;
  opts.url = *live::parse_wss_url(gw.url());
  opts.ca_file = ca.ca_file().string();
  opts.token = "t";
  auto ws = live::ws_connect(opts);
  ASSERT_TRUE(ws) << ws.error().text;
  auto hello = (*ws)->read_for(5s);
  EXPECT_NE(hello.data.find(R"("epoch":"r7")"), std::string::npos);
  EXPECT_NE(hello.data.find(R"("subs":40)"), std::string::npos);

  // A resumed subscription gets the prints from from_n on, marked resumed.
  ASSERT_TRUE((*ws)->send_text(R"({"ch":"tape","from_n":901,"id":"c1","op":"sub"})"));
  auto frame = (*ws)->read_for(5s);
  ASSERT_EQ(frame.kind, live::WsRead::Kind::binary);
  feed::ByteCursor c(frame.data);
  auto head = feed::read_bin1_record(c);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->tri_state, 1);
  EXPECT_EQ(head->text, "c1");
  EXPECT_TRUE(head->new_generation);
  ASSERT_TRUE(gw.wait_for_requests(1, 5s));
  EXPECT_EQ(gw.requests()[0].from_n, 901u);

  ASSERT_TRUE(gw.send_status(false, 1'768'577'400'000, 4, 12));
  auto status = (*ws)->read_for(5s);
  EXPECT_EQ(status.data, R"({"ch":"status","feed":"lost","feed_lost":12,"replay":{"at":1768577400000,"speed":4}})");
  ASSERT_TRUE(gw.send_market_frame(2, 0x02, "m1", {0}));
  auto market = (*ws)->read_for(5s);
  ASSERT_EQ(market.kind, live::WsRead::Kind::binary);
  EXPECT_EQ(static_cast<uint8_t>(market.data[0]), 0xB2);

  ASSERT_TRUE((*ws)->send_text(R"({"id":"c1","op":"unsub"})"));
  ASSERT_TRUE(gw.wait_for_requests(2, 5s));
  EXPECT_EQ(gw.requests()[1].op, "unsub");
  gw.close(4408);
  live::WsRead end;
  do end = (*ws)->read_for(5s);
  while (end.kind == live::WsRead::Kind::binary);
  EXPECT_EQ(end.kind, live::WsRead::Kind::closed);
  EXPECT_EQ(end.close_code, 4408);
}

}  // namespace
}  // namespace kova::testing

namespace kova::testing {
namespace {

TEST(FakeGateway, DaySummaryFrameCountsEachRowOnceUpToItsHead) {
  auto day = std::make_shared<const SyntheticDay>(make_synthetic_day({.seed = 5, .tickers = 20, .prints = 800}));
  auto ca = *TestCa::create();
  auto gw = *FakeGateway::start(ca.server().identity, day, {.day_summary_until_n = day->prints[499].n});
  auto s = summary::decode_day_summary(gw.day_summary_frame("d4", "previous"));
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->header.id, "d4");
  EXPECT_EQ(s->header.which, "previous");
  EXPECT_EQ(s->header.epoch, "run-1");
  EXPECT_EQ(s->header.day, "2026-01-16");
  EXPECT_EQ(s->header.head_n, day->prints[499].n);
  uint64_t want = 0;
  for (const SyntheticPrint& p : day->prints) want += !p.repeated && p.n <= day->prints[499].n;
  uint64_t prints = 0;
  for (uint32_t v : s->totals[summary::TotalColumn::prints]) prints += v;
  EXPECT_EQ(prints, want);
  EXPECT_LT(want, 500u);  // the repeats within the head are left out
}

}  // namespace
}  // namespace kova::testing
