#include "native/src/live/live_runtime.h"

#include "core/alerts/workspace_alert.h"

#include <chrono>
#include <thread>

#include <boost/json.hpp>

#include "core/base/hash.h"
#include "core/diag/diag_log.h"
#include "core/live/live_loop.h"
#include "core/json/json.h"
#include "core/live/live_protocol.h"
#include "core/live/push_update.h"
#include "core/feed/market_frame.h"
#include "core/greeks/contract_quotes.h"
#include "core/replay/day_catchup.h"
#include "core/replay/replay_alerts.h"
#include "core/replay/replay_driver.h"
#include "core/replay/replay_state.h"
#include "core/summary/apply_summary.h"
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

// The live tape's handle as the loop and the catch-up reach it: the copy
// lives as long as the hook; null while the tape is not read.
std::function<tape::TapeHandle*(bool)> live_tape_hook(const tape::TapeHandle& h) {
  auto held = std::make_shared<tape::TapeHandle>(h);
  return [held](bool) { return held->started ? held.get() : nullptr; };
}

replay::DayCatchupLink catchup_link(live::LiveLoopContext& ctx) {
  replay::DayCatchupLink link;
  link.stream = &ctx.stream;
  link.live_tape = ctx.side.live_tape;
  link.events = ctx.events;
  link.clock = ctx.clock;
  return link;
}

// One subscription batch as the application's `frames` event: one shared
// row per frame.
LiveEvent frames_event(live::FrameBatch batch) {
  LiveEvent e;
  e.kind = LiveEvent::Kind::frames;
  e.sub_id = std::move(batch.id);
  e.frames.reserve(batch.rows.size());
  for (auto& row : batch.rows)
    e.frames.push_back(std::make_shared<const LiveFrame>(LiveFrame{std::move(row), batch.rest}));
  return e;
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

LiveRuntime::LiveRuntime(LiveRuntimeOptions options)
    : options_(std::move(options)), day_vault_(std::make_shared<vault::DayVaultSlot>()) {}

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
  rt->fill_loop_context();
  if (rt->options_.gateway) {
    live::LiveConnectionConfig cfg;
    cfg.url = *rt->options_.gateway;
    cfg.ca_file = rt->options_.ca_file;
    cfg.clock = rt->options_.clock;
    cfg.events = rt->options_.events;
    cfg.connect = rt->options_.connect;
    cfg.message_loop =
        rt->options_.message_loop ? rt->options_.message_loop : live::live_session_loop(rt->loop_);
    // Commands keep the side tables current between connections too.
    cfg.apply_control = live::live_control_applier(rt->loop_);
    // A replay plays on this thread in place of the connection; its tape
    // ends with it, so the device answers read the live tape again.
    replay::ReplayDriverConfig rc;
    rc.clock = rt->options_.clock;
    rc.live = rt->loop_;
    rc.shared = rt->replay_shared_;
    rc.fetch_for_token = rt->options_.fetch_for_token;
    replay::use_replay_alerts(rc, *rt->alerts_);
    // The thread is joined before the runtime goes.
    cfg.replay_driver = [drive = replay::replay_driver_hook(std::move(rc)), self = rt.get()](
                            live::LiveThreadState& st, live::LiveLinkShared& shared) {
      drive(st, shared);
      self->stop_replay_tape();
    };
    auto link = live::LiveLink::spawn(std::move(cfg));
    if (link)
      rt->link_.emplace(std::move(*link));
    else
      diag_line("live", "the live thread could not be started: " + link.error().text);
  }
  return rt;
}

void LiveRuntime::fill_loop_context() {
  namespace d = live_runtime_detail;
  loop_ = std::make_shared<live::LiveLoopContext>();
  live::LiveLoopContext& ctx = *loop_;
  ctx.clock = options_.clock;
  ctx.events = options_.events;
  ctx.alerts = alerts_.get();
  ctx.side.stream = &ctx.stream;
  ctx.side.push = options_.push.get();  // the runtime holds the store's sink
  ctx.side.live_tape = d::live_tape_hook(live_tape_);
  // The connection thread (the only caller) is joined before the runtime goes.
  ctx.side.replay_tape = [this, replay = replay_shared_]() -> tape::TapeHandle* {
    // A copy per calling thread: a stop on another thread cannot pull the
    // handle from under the caller. The tape starts on first use while a
    // replay is published (the live session's stream changes only reach a
    // running one).
    thread_local std::optional<tape::TapeHandle> held;
    held = replay->active() ? start_replay_tape() : replay_tape();
    return held && held->started ? &*held : nullptr;
  };
  if (options_.frames)
    ctx.frames = [post = options_.frames](live::FrameBatch b) { post(d::frames_event(std::move(b))); };
  // Option quotes of the chain book ("q…" rows and bin2 books) feed the
  // wanted contract quotes and the greeks boards' mailbox; a changed wanted
  // quote wakes the application like a day summary does.
  std::shared_ptr<WantedContractQuotes> wanted = options_.wanted_quotes;
  if (!wanted) wanted = std::make_shared<WantedContractQuotes>(system_clock());
  chain_book_.reset(new ChainBook{std::move(wanted), options_.chain_quotes, {}});
  if (options_.gateway) chain_book_->day_summary_changed = [events = options_.events] {
    if (!events) return;
    live::CoreEvent e;
    e.kind = live::CoreEventKind::day_summary_changed;
    events->post(e);
  };
  ctx.chain_rows = [book = chain_book_](std::vector<feed::QuoteBookRow> rows) {
    std::vector<ChainQuoteRow> out;
    out.reserve(rows.size());
    for (const feed::QuoteBookRow& r : rows) out.push_back(chain_quote_row_from_book(r));
    apply_chain_rows(*book, out);
  };
  ctx.quote_rows = [book = chain_book_](const boost::json::array& rows) {
    quote_book_rows(*book, std::vector<boost::json::value>(rows.begin(), rows.end()));
  };
  ctx.market_rows = options_.market_rows;
  const replay::DayCatchupLink link = d::catchup_link(ctx);
  ctx.read_day_summary = replay::day_summary_reader(link);
  ctx.day_summary_refused = replay::day_summary_error_step(link);
  ctx.expect_day_summary = [](tape::TapeContext& tape, const std::string& run) { summary::begin_capture(tape, run); };
}

void LiveRuntime::day_catchup_tick() {
  const Clock& clock = options_.clock ? *options_.clock : system_clock();
  replay::day_catchup_tick(live_runtime_detail::catchup_link(*loop_), clock.wall_ms());
}

bool LiveRuntime::day_catchup_running() const {
  using Today = live::DayCatchup::Kind;
  using Previous = live::PrevDayCatchup::Kind;
  std::lock_guard lock(loop_->stream.mu);
  const live::StreamState& s = loop_->stream.state;
  switch (s.today.kind) {
    case Today::want:
    case Today::asked:
    case Today::retry:
      return true;
    case Today::idle:
    case Today::applied:
    case Today::gave_up:
      break;
  }
  return s.previous.kind == Previous::wanted || s.previous.kind == Previous::asked;
}

LiveRuntime::~LiveRuntime() {
  link_.reset();  // joins the connection thread first: it sends to the tapes
  // The chain book's wake-up posts to this runtime's sink (the connection
  // thread was its only caller); the book may outlive the runtime in its
  // readers' hands.
  chain_book_->day_summary_changed = {};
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
      // Steering without its value; the picker steers through `replay`.
      if (command.kind == K::replay_stop) {
        live::ReplayCommand stop;
        stop.kind = live::ReplayCommand::Kind::stop;
        replay(stop);
      }
      return;
  }
}

void LiveRuntime::replay(live::ReplayCommand command) {
  if (!link_) {
    // Nothing plays without the connection thread; a stop still ends a tape.
    if (command.kind == live::ReplayCommand::Kind::stop) stop_replay_tape();
    return;
  }
  replay::start_replay(*replay_shared_, [this](live::LiveControl c) { link_->send(std::move(c)); },
                       std::move(command));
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
  // With a connection thread its side tables tell the tapes.
  if (held && id.starts_with('c') && !link_) {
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
  vault::with_day_vault_state(*day_vault_, [&](vault::DayVaultState& s) {
    s.member_tag = tag;
    s.folder = root;
    s.loaded.reset();
    s.tape_feed_ready = false;
  });
  tape::TapeMessage m = tape::TapeMessage::of(tape::TapeMessageKind::task);
  Clock* clock = options_.vault_clock ? options_.vault_clock : options_.clock;
  m.task = [weak = weak_from_this(), slot = day_vault_, root, tag, protector = std::move(protector),
            clock](tape::TapeContext& ctx) {
    struct Leave {
      ~Leave() { live_runtime_detail::t_in_tape_task = false; }
    } leave;
    bool resubscribe = false;
    const bool stored = vault::open_vault_task(ctx, *slot, root, tag, protector, clock, [&] {
      vault::with_day_vault_state(*slot, [&](vault::DayVaultState& s) {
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

}  // namespace kova
