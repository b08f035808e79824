#include "core/market/quote_badges.h"

#include <gtest/gtest.h>

namespace kova {
namespace {

// 2026-07-01 14:05:00 UTC is 10:05 New York.
constexpr int64_t kBadgeT = 1'782'914'700'000;

SymbolQuote badge_quote(std::string source, uint8_t state, int64_t update_ms = 0) {
  SymbolQuote q;
  q.source = std::move(source);
  q.state = state;
  q.time = kBadgeT;
  q.update_ms = update_ms;
  return q;
}

TEST(QuoteBadges, StateBadgeEdges) {
  EXPECT_FALSE(quote_state_badge(badge_quote("close", 0), kBadgeT, false));
  SymbolQuote feed = badge_quote("options feed", 1, 6000);
  EXPECT_EQ(quote_state_badge(feed, kBadgeT + 7000, false), "UPDATES every 6 s");
  EXPECT_EQ(quote_state_badge(feed, kBadgeT + 7000, true), "يتحدث كل 6 ث");
  EXPECT_EQ(quote_state_badge(feed, kBadgeT + 8500, false), "STALE 10:05");
  feed.update_ms = 2000;  // exactly 2000 never gives the rhythm
  EXPECT_EQ(quote_state_badge(feed, kBadgeT + 100, false), "STALE 10:05");
  feed.delayed = true;
  EXPECT_EQ(quote_state_badge(feed, kBadgeT, true), "متأخر 10:05");
  EXPECT_EQ(quote_state_badge(badge_quote("futures", 2), kBadgeT, false), "CLOSED 10:05");
  SymbolQuote close = badge_quote("close", 2);
  close.close_date = "not a date";
  EXPECT_EQ(quote_state_badge(close, kBadgeT, false), "CLOSE");
  close.close_date = "2026-06-30";
  EXPECT_EQ(close_quote_badge(close, false), "CLOSE · Tue 30 Jun");
  EXPECT_FALSE(close_quote_badge(feed, false));
}

TEST(QuoteBadges, SourceNotes) {
  SymbolQuote live = badge_quote("crypto", 0);
  EXPECT_EQ(price_source_note(live, kBadgeT + 3000, false),
            "the crypto market, 24/7 · live · 10:05 NY · 3 s ago");
  SymbolQuote feed = badge_quote("options feed", 1, 6000);
  EXPECT_EQ(price_source_note(feed, kBadgeT + 7000, false),
            "the options market's own level (the platform reads it about every 6 s) · updates "
            "every 6 s at the source  · on schedule · 10:05 NY · 7 s ago");
  EXPECT_EQ(price_source_note(feed, kBadgeT + 120'000, true),
            "مستوى سوق الخيارات نفسه (تقرؤه المنصة كل 6 ث تقريباً) · يتحدث كل 6 ث في المصدر  · "
            "قديم · 10:05 NY · قبل 2 د");
  SymbolQuote close = badge_quote("close", 2);
  EXPECT_EQ(price_source_note(close, kBadgeT, false),
            "the last regular-session close, not a live price ·  10:05 NY");
  SymbolQuote other = badge_quote("somewhere", 1);
  EXPECT_FALSE(quote_gives_note(other));
  EXPECT_EQ(price_source_note(other, kBadgeT, false), "no price yet · stale · 10:05 NY · 0 s ago");
  other.note = "own words";
  EXPECT_TRUE(quote_gives_note(other));
  EXPECT_EQ(price_source_note(other, kBadgeT, true), "own words");
}

}  // namespace
}  // namespace kova
