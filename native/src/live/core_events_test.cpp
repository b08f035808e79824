#include <gtest/gtest.h>

#include "core/live/event_sink.h"
#include "native/src/live/live_event.h"

namespace kova {
namespace {

using CK = live::CoreEventKind;
using LK = LiveEvent::Kind;

TEST(CoreEventAdapter, EveryKindMapsToItsApplicationEvent) {
  const std::pair<CK, LK> table[] = {
      {CK::connection, LK::connection},       {CK::hello, LK::hello},
      {CK::feed_status, LK::status},          {CK::alerts_fired, LK::alerts_fired},
      {CK::tape_changed, LK::tape_changed},   {CK::day_summary_changed, LK::day_summary_changed},
      {CK::market_changed, LK::market_changed}, {CK::push_changed, LK::push_changed},
  };
  for (const auto& [core, app] : table) {
    live::CoreEvent e;
    e.kind = core;
    EXPECT_EQ(live_event_of(e).kind, app) << static_cast<int>(core);
  }
}

TEST(CoreEventAdapter, FieldsTravelWithTheirKindOnly) {
  live::CoreEvent c;
  c.kind = CK::connection;
  c.state = 3;
  c.subs = 7;
  EXPECT_EQ(live_event_of(c).state, 3);
  EXPECT_EQ(live_event_of(c).subs, 40u);  // a connection event carries no limits

  live::CoreEvent h;
  h.kind = CK::hello;
  h.subs = 250;
  h.wildcard_min_premium = 25'000;
  const LiveEvent hello = live_event_of(h);
  EXPECT_EQ(hello.subs, 250u);
  EXPECT_EQ(hello.wildcard_min_premium, 25'000);

  live::CoreEvent s;
  s.kind = CK::feed_status;
  s.feed_up = true;
  s.last_print_age_ms = 1'250;
  const LiveEvent status = live_event_of(s);
  EXPECT_TRUE(status.feed_up);
  EXPECT_EQ(status.last_print_age_ms, 1'250u);
  s.last_print_age_ms.reset();
  EXPECT_FALSE(live_event_of(s).last_print_age_ms);
}

}  // namespace
}  // namespace kova
