#include <gtest/gtest.h>

#include <memory>

#include "core/live/event_sink.h"
#include "native/src/app/app_channel.h"

namespace kova {
namespace {

TEST(AppEventChannelBound, WorkersNeverQueueMoreThan512Events) {
  auto ch = std::make_shared<AppEventChannel>(live::kAppEventCapacity);
  int wakes = 0;
  ch->set_waker([&] { ++wakes; });
  ch->send(LiveEvent{.kind = LiveEvent::Kind::wake});  // no receiver yet: dropped unseen
  ch->open();
  auto rx = ch->take(ch);
  ASSERT_TRUE(rx);
  for (int i = 0; i < 600; ++i) ch->send(LiveEvent{.kind = LiveEvent::Kind::tape_changed, .state = 1});
  EXPECT_EQ(ch->dropped(), 88u);
  EXPECT_EQ(wakes, 512);
  EXPECT_EQ(rx->drain().size(), 512u);
  // Drained: room again.
  ch->send(LiveEvent{.kind = LiveEvent::Kind::alerts_fired});
  auto next = rx->drain();
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0].kind, LiveEvent::Kind::alerts_fired);
  ch->close();
  ch->send(LiveEvent{.kind = LiveEvent::Kind::wake});
  EXPECT_TRUE(rx->drain().empty());
}

TEST(AppEventSinkIsolated, CoreSinkPostsThroughItsApplicationsChannel) {
  AppChannels one, other;
  one.events->open();
  other.events->open();
  auto rx = one.events->take(one.events);
  auto other_rx = other.events->take(other.events);
  ASSERT_TRUE(rx && other_rx);
  live::CoreEvent e;
  e.kind = live::CoreEventKind::push_changed;
  app_event_sink(one.post_event())->post(e);
  auto got = rx->drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, LiveEvent::Kind::push_changed);
  EXPECT_TRUE(other_rx->drain().empty());
}

}  // namespace
}  // namespace kova
