#include "native/src/live/live_runtime.h"

#include <chrono>
#include <thread>

#include <boost/json.hpp>

#include "core/base/hash.h"
#include "core/diag/diag_log.h"
#include "core/feed/byte_cursor.h"
#include "core/json/json.h"
#include "core/live/live_protocol.h"
#include "core/live/push_update.h"
#include "core/text/symbol_text.h"
#include "core/text/white_space.h"
#include "core/vault/vault_open.h"

namespace kova {

namespace live_runtime_detail {

// Sends `stop` and waits until the thread has applied what was queued before
// it and ended: it reaches the runtime's alert feed and event sink.
// Set on a tape thread while it runs one of the runtime's tasks: a runtime
// whose last owner is such a task does not wait for its own thread.
thread_local bool t_in_tape_task = false;

void stop_tape_and_wait(const tape::TapeHandle& h) {
  if (!h.queue) return;
  // The day vault's writer writes what it holds and ends with the tape.
  tape::TapeMessage close_vault = tape::TapeMessage::of(tape::TapeMessageKind::task);
  close_vault.task = [](tape::TapeContext& ctx) {
    if (auto writer = std::dynamic_pointer_cast<vault::VaultWriter>(ctx.vault)) {
      writer->request_stop();
      writer->wait_stopped();
    }
    ctx.vault.reset();
  };
  tape::tape_send(h, std::move(close_vault));
  if (!tape::tape_send(h, tape::TapeMessage::of(tape::TapeMessageKind::stop))) return;
  if (t_in_tape_task) return;
  for (;;) {
    {
      std::lock_guard lock(h.queue->mu);
      if (!h.queue->receiver) return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

live::LiveControl control_of(live::LiveControl::Kind kind) {
  live::LiveControl c;
  c.kind = kind;
  return c;
}

}  // namespace live_runtime_detail

Result<std::optional<live::WsUrl>> gateway_url_setting(const std::optional<std::string>& value) {
  if (!value || value->empty()) return std::optional<live::WsUrl>();
  auto url = live::parse_gateway_url(*value);
  if (!url) return fail(std::string(kGatewayUrlSetting) + ": " + url.error().text, ErrorKind::parse);
  return std::optional<live::WsUrl>(std::move(*url));
}

uint64_t vault_member_tag(std::string_view account) {
  return fnv1a64(ascii_lower_text(trim_white_space(account)));
}

LiveRuntime::LiveRuntime(LiveRuntimeOptions options) : options_(std::move(options)) {}

std::shared_ptr<LiveRuntime> LiveRuntime::start(LiveRuntimeOptions options) {
  std::shared_ptr<LiveRuntime> rt(new LiveRuntime(std::move(options)));
  tape::TapeThreadHooks hooks;
  hooks.clock = rt->options_.clock;
  hooks.events = rt->options_.events;
  hooks.alerts = rt->alerts_.get();
  hooks.shortest_refresh_ms = [period = rt->tape_read_period_ms_, keep = rt->alerts_] {
    return period->load(std::memory_order_relaxed);
  };
  rt->live_tape_ = tape::spawn_tape_thread(tape::kLiveTapeBudget, tape::TapeRole::live, std::move(hooks));
  if (!rt->live_tape_.started) diag_line("live", "the live tape thread could not be started");
  if (rt->options_.gateway) {
    live::LiveConnectionConfig cfg;
    cfg.url = *rt->options_.gateway;
    cfg.ca_file = rt->options_.ca_file;
    cfg.clock = rt->options_.clock;
    cfg.events = rt->options_.events;
    cfg.connect = rt->options_.connect;
    LiveRuntime* self = rt.get();  // the thread is joined before the runtime goes
    if (rt->options_.message_loop) {
      cfg.message_loop = rt->options_.message_loop;
    } else {
      cfg.message_loop = [self](live::LiveThreadState& st, live::WsConnection& ws, live::LiveLinkShared& shared) {
        live::LiveOutcome out = live::live_message_loop(st, ws, shared, [self](const live::WsRead& m) {
          self->route_message(m);
        });
        self->connection_ended();
        return out;
      };
    }
    auto link = live::LiveLink::spawn(std::move(cfg));
    if (link)
      rt->link_.emplace(std::move(*link));
    else
      diag_line("live", "the live thread could not be started: " + link.error().text);
  }
  return rt;
}

LiveRuntime::~LiveRuntime() {
  link_.reset();  // joins the connection thread first: it sends to the tapes
  live_runtime_detail::stop_tape_and_wait(live_tape_);
  stop_replay_tape();
}

void LiveRuntime::post(live::CoreEventKind kind) {
  if (!options_.events) return;
  live::CoreEvent e;
  e.kind = kind;
  options_.events->post(e);
}

void LiveRuntime::command(const LiveCommand& command) {
  using K = LiveCommand::Kind;
  using namespace live_runtime_detail;
  switch (command.kind) {
    case K::access_token: {
      {
        std::lock_guard lock(mu_);
        token_ = command.token;
      }
      if (link_) {
        live::LiveControl c = control_of(live::LiveControl::Kind::token);
        c.token = command.token;
        link_->send(std::move(c));
      }
      return;
    }
    case K::start_over:
      if (link_) link_->send(control_of(live::LiveControl::Kind::reconnect));
      return;
    case K::subscriptions:
      // Closings first, then openings, in the order given. Parameters that
      // are not an object are sent as none.
      for (const SubChange& change : command.changes) {
        if (change.kind == SubChange::Kind::unsubscribe) {
          unwant(change.id);
          continue;
        }
        boost::json::object params;
        if (!change.params.empty()) {
          if (auto v = json::parse_strict(change.params); v && v->is_object()) params = std::move(v->as_object());
        }
        want(change.id, change.ch, params);
      }
      return;
    case K::replay_speed:
    case K::replay_pause:
    case K::replay_seek:
    case K::replay_stop:
      // Replay steering belongs to the replay driver; a stop at least ends
      // the replay tape so the device answers read the live tape again.
      if (command.kind == K::replay_stop) stop_replay_tape();
      return;
  }
}

std::optional<std::string> LiveRuntime::access_token() const {
  std::lock_guard lock(mu_);
  return token_;
}

void LiveRuntime::want(std::string id, std::string_view channel, const boost::json::object& params) {
  std::string text = live::subscribe_message(id, channel, params, std::nullopt);
  {
    std::lock_guard lock(mu_);
    wanted_[id] = text;
  }
  if (link_) {
    live::LiveControl c = live_runtime_detail::control_of(live::LiveControl::Kind::want);
    c.id = std::move(id);
    c.text = std::move(text);
    link_->send(std::move(c));
  }
}

void LiveRuntime::unwant(const std::string& id) {
  bool held;
  {
    std::lock_guard lock(mu_);
    held = wanted_.erase(id) > 0;
  }
  if (held && id.starts_with('c')) {
    tape::TapeMessage m = tape::TapeMessage::of(tape::TapeMessageKind::stream_dropped);
    m.id = id;
    tape::tape_send(live_tape_, std::move(m));
  }
  if (link_) {
    live::LiveControl c = live_runtime_detail::control_of(live::LiveControl::Kind::unwant);
    c.id = id;
    link_->send(std::move(c));
  }
}

bool LiveRuntime::wants(std::string_view id) const {
  std::lock_guard lock(mu_);
  return wanted_.find(id) != wanted_.end();
}

std::optional<tape::TapeHandle> LiveRuntime::replay_tape() const {
  std::lock_guard lock(mu_);
  return replay_tape_;
}

tape::TapeHandle LiveRuntime::start_replay_tape() {
  std::lock_guard lock(mu_);
  if (!replay_tape_) {
    tape::TapeThreadHooks hooks;
    hooks.clock = options_.clock;
    hooks.events = options_.events;
    replay_tape_ = tape::spawn_tape_thread(tape::kReplayTapeBudget, tape::TapeRole::replay, std::move(hooks));
  }
  return *replay_tape_;
}

void LiveRuntime::stop_replay_tape() {
  std::optional<tape::TapeHandle> tape;
  {
    std::lock_guard lock(mu_);
    tape.swap(replay_tape_);
  }
  if (tape) live_runtime_detail::stop_tape_and_wait(*tape);
}

std::shared_ptr<const tape::TapeStore> LiveRuntime::answer_tape() const {
  std::lock_guard lock(mu_);
  const tape::TapeHandle& h = replay_tape_ ? *replay_tape_ : live_tape_;
  if (tape::tape_read_refusal(h)) return nullptr;
  return h.store;
}

std::optional<live::LiveOutcome> LiveRuntime::last_outcome() const {
  if (!link_) return std::nullopt;
  return link_->outcome();
}

bool LiveRuntime::open_vault_for(std::string_view account, const std::filesystem::path& root,
                                 std::shared_ptr<vault::KeyProtector> protector) {
  if (trim_white_space(account).empty() || root.empty() || !live_tape_.started) return false;
  const uint64_t tag = vault_member_tag(account);
  {
    std::lock_guard lock(mu_);
    if (vault_tag_ == tag) return false;
    vault_tag_ = tag;
  }
  vault::with_day_vault_state([&](vault::DayVaultState& s) {
    s.member_tag = tag;
    s.folder = root;
    s.loaded.reset();
    s.tape_feed_ready = false;
  });
  tape::TapeMessage m = tape::TapeMessage::of(tape::TapeMessageKind::task);
  Clock* clock = options_.vault_clock ? options_.vault_clock : options_.clock;
  m.task = [weak = weak_from_this(), root, tag, protector = std::move(protector), clock](tape::TapeContext& ctx) {
    struct Leave {
      ~Leave() { live_runtime_detail::t_in_tape_task = false; }
    } leave;
    bool resubscribe = false;
    const bool stored = vault::open_vault_task(ctx, root, tag, protector, clock, [&] {
      vault::with_day_vault_state([&](vault::DayVaultState& s) {
        if (s.member_tag == tag && s.loaded) resubscribe = s.loaded->resubscribe;
      });
    });
    live_runtime_detail::t_in_tape_task = true;
    auto self = weak.lock();
    if (!self) return;
    if (stored && resubscribe) self->command(LiveCommand{LiveCommand::Kind::start_over, std::nullopt});
    self->post(live::CoreEventKind::tape_changed);
  };
  return tape::tape_send(live_tape_, std::move(m));
}

void LiveRuntime::member_changed() {
  std::optional<tape::TapeHandle> replay;
  {
    std::lock_guard lock(mu_);
    vault_tag_.reset();
    replay = replay_tape_;
  }
  tape::tape_send(live_tape_, tape::TapeMessage::of(tape::TapeMessageKind::reset));
  if (replay) tape::tape_send(*replay, tape::TapeMessage::of(tape::TapeMessageKind::reset));
}

void LiveRuntime::hand_core_text(std::string_view id, std::string text) {
  tape::tape_send(live_tape_, tape::TapeMessage::core_text(std::string(id), std::move(text)));
}

void LiveRuntime::on_hello(const boost::json::object& message) {
  const auto* epoch = message.if_contains("epoch");
  greeted(live::read_limits(message.if_contains("limits")),
          epoch && epoch->is_string() ? std::optional<std::string>(std::string(epoch->get_string()))
                                      : std::nullopt);
}

void LiveRuntime::greeted(const live::GatewayLimits& limits, std::optional<std::string> epoch) {
  if (options_.push) {
    options_.push->connection_greeted();
    post(live::CoreEventKind::push_changed);
  }
  if (epoch) {
    tape::TapeMessage m = tape::TapeMessage::of(tape::TapeMessageKind::server_run);
    m.id = std::move(*epoch);
    tape::tape_send(live_tape_, std::move(m));
  }
  if (options_.events) {
    live::CoreEvent e;
    e.kind = live::CoreEventKind::hello;
    e.subs = limits.subs;
    e.wildcard_min_premium = limits.wildcard_min_premium;
    options_.events->post(e);
  }
}

void LiveRuntime::route_message(const live::WsRead& message) {
  if (message.kind == live::WsRead::Kind::binary) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(message.data.data());
    const std::span<const uint8_t> frame(bytes, message.data.size());
    if (frame.empty() || live::binary_frame_kind(frame) != live::BinaryKind::bin1) return;
    // The record's text names the stream; empty: the previous frame's.
    feed::ByteCursor c(frame);
    auto head = feed::read_bin1_record(c);
    if (!head) return;
    if (!head->text.empty()) last_bin1_id_ = head->text;
    // Handed over only for a core-feed stream of the table.
    if (!last_bin1_id_.starts_with('c') || !wants(last_bin1_id_)) return;
    tape::tape_send(live_tape_, tape::TapeMessage::bin1_frame(last_bin1_id_, message.data));
    return;
  }
  if (message.kind != live::WsRead::Kind::text) return;
  boost::system::error_code ec;
  boost::json::value v = boost::json::parse(message.data, ec);
  if (ec || !v.is_object()) return;
  const boost::json::object& o = v.get_object();
  const live::LiveEnvelope env = live::read_envelope(o);
  if (env.ch == "hello") {
    on_hello(o);
  } else if (env.ch == "push") {
    if (options_.push && live::apply_push_message(o, message.data.size(), *options_.push))
      post(live::CoreEventKind::push_changed);
  } else if (env.ch == "tape" && env.id && env.id->starts_with('c') && wants(*env.id)) {
    hand_core_text(*env.id, message.data);
  }
}

void LiveRuntime::connection_ended() {
  last_bin1_id_.clear();
  tape::tape_send(live_tape_, tape::TapeMessage::of(tape::TapeMessageKind::connection_ended));
  if (options_.push) {
    options_.push->connection_ended();
    post(live::CoreEventKind::push_changed);
  }
}

live::LiveSinks LiveRuntime::sinks() {
  live::LiveSinks s;
  s.core_text = [this](std::string_view id, std::string_view text) { hand_core_text(id, std::string(text)); };
  if (options_.push) {
    std::shared_ptr<live::PushSink> push = options_.push;
    s.push_message = [push](std::string_view, const boost::json::object& message) {
      return live::apply_push_message(message, boost::json::serialize(message).size(), *push);
    };
    s.push_error = [push](std::string_view id, std::string_view code) {
      return push->on_push_subscription_error(id, code);
    };
  }
  s.hello = [this](const live::GatewayLimits& limits, std::string_view epoch) {
    greeted(limits, std::string(epoch));
  };
  s.feed_status = [this](const live::FeedStatusFacts& facts, bool) {
    if (!options_.events) return;
    live::CoreEvent e;
    e.kind = live::CoreEventKind::feed_status;
    e.feed_up = facts.feed_up;
    if (facts.age_present) e.last_print_age_ms = facts.age_ms;
    options_.events->post(e);
  };
  s.alerts_fired = [this] { post(live::CoreEventKind::alerts_fired); };
  s.market_changed = [this] { post(live::CoreEventKind::market_changed); };
  s.push_changed = [this] { post(live::CoreEventKind::push_changed); };
  return s;
}

}  // namespace kova
