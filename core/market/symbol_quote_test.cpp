#include "core/market/symbol_quote.h"

#include <gtest/gtest.h>

#include "core/market/market_test_support.h"

#include "core/time/date_text.h"
#include "core/time/market_calendar.h"

namespace kova {
namespace {

// Tuesday 2026-03-10 11:00 New York: the stock market trades.
const int64_t kSession = market_test::ny_ms(2026, 3, 10, 11, 0);
// Saturday 2026-03-14 noon.
const int64_t kSaturday = market_test::ny_ms(2026, 3, 14, 12, 0);

QuoteSnapshot feed_snapshot(std::string source, int64_t t) {
  QuoteSnapshot s;
  s.price = 100;
  s.t = t;
  s.source = std::move(source);
  s.live = true;
  s.prev_close = 90;
  return s;
}

ComposeInputs inputs(std::string_view symbol, const QuoteSnapshot* snap, int64_t now) {
  ComposeInputs in;
  in.symbol = symbol;
  in.snapshot = snap;
  in.now_ms = now;
  in.stream_running = true;
  return in;
}

TEST(SymbolQuote, FeedLimitsWithAndWithoutHysteresis) {
  const PriceSourceRecord live_feed{"feed", 0};
  struct Case {
    std::string_view symbol;
    std::string source;
    int64_t age;
    bool hysteresis;
    uint8_t state;
  };
  const Case cases[] = {
      {"SPY", "options feed", 2500, false, 1}, {"SPY", "options feed", 2500, true, 0},
      {"SPY", "options feed", 3600, true, 1},  {"ES", "futures", 4000, false, 1},
      {"ES", "futures", 4000, true, 0},        {"BTC", "crypto", 2000, false, 0},
      {"BTC", "crypto", 2001, true, 1},
  };
  for (const Case& c : cases) {
    QuoteSnapshot snap = feed_snapshot(c.source, kSession - c.age);
    std::optional<PriceSourceRecord> record;
    if (c.hysteresis) record = live_feed;
    auto q = resolve_from_sources(inputs(c.symbol, &snap, kSession), record);
    ASSERT_TRUE(q) << c.source;
    EXPECT_EQ(q->state, c.state) << c.source << " " << c.age << " " << c.hysteresis;
    EXPECT_EQ(q->source, c.source);
  }
}

TEST(SymbolQuote, ReferenceWhileStreamLive) {
  QuoteSnapshot snap = feed_snapshot("options feed", kSession - 100);
  ComposeInputs in = inputs("AAPL", &snap, kSession);
  in.stream_live = true;
  in.tape_price = TapePrice{101, kSession - 1500};
  auto q = compose_quote(in);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->source, "reference");
  EXPECT_EQ(q->state, 0);
  EXPECT_FALSE(q->prev_close || q->change || q->change_pct);
  // VIX never takes the tape reference price.
  in.symbol = "VIX";
  EXPECT_FALSE(compose_quote(in));
}

TEST(SymbolQuote, ReferenceIsSticky) {
  QuoteSnapshot snap = feed_snapshot("options feed", kSession - 100);
  ComposeInputs in = inputs("AAPL", &snap, kSession);
  in.tape_price = TapePrice{101, kSession - 500};
  EXPECT_EQ(resolve_from_sources(in, std::nullopt)->source, "options feed");
  auto sticky = resolve_from_sources(in, PriceSourceRecord{"reference", 0});
  EXPECT_EQ(sticky->source, "reference");
  EXPECT_EQ(sticky->state, 0);
  EXPECT_NEAR(*sticky->change, 11, 1e-9);
  EXPECT_EQ(price_source_record_of(*sticky).source, "reference");
}

TEST(SymbolQuote, CloseOutsideSessionAndNewerReference) {
  QuoteSnapshot close;
  close.price = 95;
  close.t = kSaturday - 86'400'000;
  close.source = "close";
  ComposeInputs in = inputs("AAPL", &close, kSaturday);
  auto q = compose_quote(in);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->state, 2);
  EXPECT_EQ(q->source, "close");
  in.tape_price = TapePrice{96, kSaturday - 3'600'000};
  q = compose_quote(in);
  EXPECT_EQ(q->source, "reference");
  EXPECT_EQ(q->state, 2);
  EXPECT_EQ(q->change_basis, "last close");
  EXPECT_NEAR(*q->change, 1, 1e-9);
}

TEST(SymbolQuote, TapeFallbackIsDelayedAndNoPriceIsAbsent) {
  QuoteSnapshot tape;
  tape.price = 50;
  tape.source = "tape";
  auto q = compose_quote(inputs("SPX", &tape, kSession));
  ASSERT_TRUE(q);
  EXPECT_TRUE(q->delayed);
  EXPECT_EQ(q->state, 1);
  EXPECT_FALSE(compose_quote(inputs("SPX", nullptr, kSession)));
}

TEST(SymbolQuote, BrokerAges) {
  BrokerQuote b{std::nullopt, 10, 12, kSession - 2000};
  EXPECT_EQ(broker_quote("AAPL", b, kSession, std::nullopt)->state, 0);
  EXPECT_EQ(broker_quote("AAPL", b, kSession, std::nullopt)->price, 11);
  b.time_ms = kSession - 2001;
  EXPECT_EQ(broker_quote("AAPL", b, kSession, std::nullopt)->state, 1);
  b.time_ms = kSaturday - 2001;
  EXPECT_EQ(broker_quote("AAPL", b, kSaturday, std::nullopt)->state, 2);
  EXPECT_EQ(broker_quote("EURUSD", b, kSaturday, std::nullopt)->state, 1);
  EXPECT_FALSE(broker_quote("AAPL", BrokerQuote{std::nullopt, 10, std::nullopt, 0}, 0, {}));
}

}  // namespace
}  // namespace kova
