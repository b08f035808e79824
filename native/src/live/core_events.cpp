// The application's side of the core's events: every CoreEvent becomes the
// LiveEvent the message handler knows.
#include "core/live/event_sink.h"
#include "native/src/live/live_event.h"

namespace kova {

LiveEvent live_event_of(const live::CoreEvent& e) {
  using K = live::CoreEventKind;
  LiveEvent out;
  switch (e.kind) {
    case K::connection:
      out.kind = LiveEvent::Kind::connection;
      out.state = e.state;
      break;
    case K::hello:
      out.kind = LiveEvent::Kind::hello;
      out.subs = e.subs;
      out.wildcard_min_premium = e.wildcard_min_premium;
      break;
    case K::feed_status:
      out.kind = LiveEvent::Kind::status;
      out.feed_up = e.feed_up;
      out.last_print_age_ms = e.last_print_age_ms;
      break;
    case K::alerts_fired:
      out.kind = LiveEvent::Kind::alerts_fired;
      break;
    case K::tape_changed:
      out.kind = LiveEvent::Kind::tape_changed;
      break;
    case K::day_summary_changed:
      out.kind = LiveEvent::Kind::day_summary_changed;
      break;
    case K::market_changed:
      out.kind = LiveEvent::Kind::market_changed;
      break;
    case K::push_changed:
      out.kind = LiveEvent::Kind::push_changed;
      break;
  }
  return out;
}

namespace {

class AppEventSink final : public live::EventSink {
 public:
  explicit AppEventSink(AppPost post) : post_(std::move(post)) {}
  void post(live::CoreEvent event) override {
    if (post_) post_(live_event_of(event));
  }

 private:
  AppPost post_;
};

}  // namespace

std::shared_ptr<live::EventSink> app_event_sink(AppPost post) {
  return std::make_shared<AppEventSink>(std::move(post));
}

}  // namespace kova
