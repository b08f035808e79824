#include "core/live/live_connection.h"

#include <boost/json.hpp>

#include "core/diag/named_thread.h"
#include "core/json/json.h"
#include "core/live/feed_helpers.h"
#include "core/live/live_command.h"

namespace kova::live {

bool handle_live_control(LiveThreadState& st, LiveControl c) {
  switch (c.kind) {
    case LiveControl::Kind::token:
      if (c.token == st.token) return false;
      st.token = std::move(c.token);
      st.new_connection_asked = true;
      return st.token.has_value();
    case LiveControl::Kind::want: {
      const bool first = st.wanted.empty();
      if (auto sub = subscription_from_message(c.text)) st.subscriptions[c.id] = std::move(*sub);
      st.queued_requests.push_back(c.text);
      st.wanted[c.id] = std::move(c.text);
      return first;
    }
    case LiveControl::Kind::unwant: {
      st.subscriptions.erase(c.id);
      if (st.wanted.erase(c.id) == 0) return false;
      boost::json::object unsub;
      unsub["id"] = c.id;
      unsub["op"] = "unsub";
      st.queued_requests.push_back(json::write(unsub));
      return false;
    }
    case LiveControl::Kind::reconnect:
      st.new_connection_asked = true;
      return true;
    case LiveControl::Kind::subscriptions:
    case LiveControl::Kind::replay:
      return apply_live_command(st, std::move(c), nullptr);
  }
  return false;
}

int64_t reconnect_wait_ms(uint32_t short_failures) {
  static constexpr int64_t kWaits[5] = {1'000, 2'000, 5'000, 10'000, 30'000};
  const uint32_t i = short_failures == 0 ? 0 : std::min<uint32_t>(short_failures - 1, 4);
  return kWaits[i];
}

std::optional<int64_t> wait_after_outcome(const LiveOutcome& o, uint32_t short_failures) {
  const int64_t backoff = reconnect_wait_ms(short_failures);
  switch (o.kind) {
    case 0:
      if (o.code == 4429) return 30'000;
      if (o.code == 4401) return std::nullopt;
      return backoff;
    case 1:
      if (o.code == 429) return 30'000;
      if (o.code == 401 || o.code == 403) return std::nullopt;
      if (o.code >= 200 && o.code <= 499) return 300'000;
      return backoff;
    case 3:
    case 4:
      return 0;
    default:
      return backoff;
  }
}

std::deque<LiveControl> take_live_controls(LiveLinkShared& shared) {
  std::lock_guard lock(shared.mu);
  std::deque<LiveControl> out;
  out.swap(shared.controls);
  return out;
}

namespace {

void live_post_state(const LiveConnectionConfig& cfg, uint8_t state) {
  if (cfg.events) {
    CoreEvent e{CoreEventKind::connection};
    e.state = state;
    cfg.events->post(e);
  }
}

bool live_is_hello(const std::string& text) {
  if (text.find("\"hello\"") == std::string::npos) return false;
  boost::json::error_code ec;
  auto v = boost::json::parse(text, ec);
  if (ec || !v.is_object()) return false;
  const auto* ch = v.as_object().if_contains("ch");
  return ch && ch->is_string() && ch->get_string() == "hello";
}

}  // namespace

LiveOutcome live_message_loop(LiveThreadState& st, WsConnection& ws, LiveLinkShared& shared,
                              const LiveFrameHandler& on_message) {
  bool greeted = false;
  for (;;) {
    for (LiveControl& c : take_live_controls(shared)) handle_live_control(st, std::move(c));
    bool gone;
    {
      std::lock_guard lock(shared.mu);
      gone = shared.senders_gone;
    }
    if (gone || st.new_connection_asked || !st.token) {
      ws.close(1000);
      LiveOutcome o;
      o.kind = st.token && !gone ? 3 : 4;
      return o;
    }
    if (greeted && !st.queued_requests.empty()) {
      for (const std::string& r : st.queued_requests) (void)ws.send_text(r);
      st.queued_requests.clear();
    }
    WsRead r = ws.read_for(std::chrono::milliseconds(100));
    switch (r.kind) {
      case WsRead::Kind::timeout:
        continue;
      case WsRead::Kind::closed: {
        LiveOutcome o;
        o.kind = 0;
        o.code = r.close_code;
        return o;
      }
      case WsRead::Kind::failed:
        return LiveOutcome{};
      case WsRead::Kind::text:
        if (!greeted && live_is_hello(r.data)) {
          greeted = true;
          live_connection_number().fetch_add(1);
          // Every wanted subscription goes out again on a new connection.
          st.queued_requests.clear();
          for (const auto& [id, text] : st.wanted) (void)ws.send_text(text);
        }
        break;
      case WsRead::Kind::binary:
        break;
    }
    if (on_message) on_message(r);
  }
}

void run_live_connection(LiveThreadState st, LiveConnectionConfig cfg, std::shared_ptr<LiveLinkShared> shared) {
  Clock& clock = cfg.clock ? *cfg.clock : system_clock();
  auto connect = cfg.connect ? cfg.connect : ws_connect;
  int64_t next_attempt = clock.monotonic_ms();
  uint32_t short_failures = 0;
  std::optional<std::string> refused_token;
  for (;;) {
    {
      std::lock_guard lock(shared->mu);
      if (shared->senders_gone && shared->controls.empty()) return;
    }
    if (st.replay_start) {
      if (cfg.replay_driver) {
        cfg.replay_driver(st, *shared);
      } else {
        st.replay_start.reset();
      }
      st.replay_queue.clear();
      st.replay_running = false;
      continue;
    }
    st.queued_requests.clear();
    st.new_connection_asked = false;
    const bool wanted = st.token && !st.wanted.empty() && st.token != refused_token;
    if (!wanted || clock.monotonic_ms() < next_attempt) {
      const int64_t deadline = wanted ? next_attempt : clock.monotonic_ms() + 3'600'000;
      bool restart = false;
      while (!restart) {
        std::deque<LiveControl> controls;
        bool gone;
        {
          std::unique_lock lock(shared->mu);
          // A short real wait for control messages; the deadline itself is
          // judged on the injected clock.
          shared->changed.wait_for(lock, std::chrono::milliseconds(50),
                                   [&] { return !shared->controls.empty() || shared->senders_gone; });
          controls.swap(shared->controls);
          gone = shared->senders_gone;
        }
        for (LiveControl& c : controls)
          if (cfg.apply_control ? cfg.apply_control(st, std::move(c)) : handle_live_control(st, std::move(c))) {
            next_attempt = clock.monotonic_ms();
            short_failures = 0;
            restart = true;
          }
        if (gone && controls.empty()) return;
        if (!controls.empty() || clock.monotonic_ms() >= deadline) restart = true;
      }
      continue;
    }

    const std::string token = *st.token;
    live_post_state(cfg, 1);
    const int64_t attempt_start = clock.monotonic_ms();
    WsConnectOptions opts;
    opts.url = cfg.url;
    opts.token = token;
    opts.ca_file = cfg.ca_file;
    LiveOutcome outcome;
    auto conn = connect(opts);
    if (!conn) {
      outcome.kind = conn.error().kind;
      outcome.code = conn.error().status;
    } else {
      live_post_state(cfg, 2);
      outcome = cfg.message_loop ? cfg.message_loop(st, **conn, *shared)
                                 : live_message_loop(st, **conn, *shared, cfg.on_message);
      conn->reset();
    }
    const int64_t now = clock.monotonic_ms();
    outcome.at_ms = now;
    if (now - attempt_start > 20'000 || outcome.kind == 3 || outcome.kind == 4)
      short_failures = 0;
    else
      ++short_failures;
    const std::optional<int64_t> wait = wait_after_outcome(outcome, short_failures);
    if (!wait) {
      refused_token = token;
      outcome.wait_ms = -1;
      live_post_state(cfg, 3);
    } else {
      outcome.wait_ms = *wait;
      next_attempt = now + *wait;
      live_post_state(cfg, 0);
    }
    {
      std::lock_guard lock(shared->mu);
      outcome.attempts = shared->outcome.attempts + 1;
      shared->outcome = outcome;
    }
    shared->changed.notify_all();
  }
}

Result<LiveLink> LiveLink::spawn(LiveConnectionConfig config) {
  LiveLink link;
  link.shared_ = std::make_shared<LiveLinkShared>();
  auto thread = spawn_named_thread("live", [cfg = std::move(config), shared = link.shared_]() mutable {
    run_live_connection(LiveThreadState{}, std::move(cfg), shared);
  });
  if (!thread) return fail("The live thread could not be started: " + thread.error().text);
  link.thread_ = std::make_unique<std::thread>(std::move(*thread));
  return link;
}

LiveLink::LiveLink(LiveLink&&) noexcept = default;
LiveLink& LiveLink::operator=(LiveLink&&) noexcept = default;

LiveLink::~LiveLink() {
  if (!shared_) return;
  {
    std::lock_guard lock(shared_->mu);
    shared_->senders_gone = true;
  }
  shared_->changed.notify_all();
  if (thread_ && thread_->joinable()) thread_->join();
}

void LiveLink::send(LiveControl control) {
  {
    std::lock_guard lock(shared_->mu);
    shared_->controls.push_back(std::move(control));
  }
  shared_->changed.notify_all();
}

LiveOutcome LiveLink::outcome() const {
  std::lock_guard lock(shared_->mu);
  return shared_->outcome;
}

bool LiveLink::wait_for_attempts(uint64_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(shared_->mu);
  return shared_->changed.wait_for(lock, timeout, [&] { return shared_->outcome.attempts >= count; });
}

}  // namespace kova::live
