#include "core/live/live_loop.h"

#include <algorithm>
#include <cstdio>

#include <boost/json.hpp>

#include "core/diag/diag_log.h"
#include "core/diag/switches.h"
#include "core/feed/byte_cursor.h"
#include "core/json/json.h"
#include "core/alerts/alert_feed.h"
#include "core/live/alert_rows.h"
#include "core/live/feed_helpers.h"
#include "core/live/push_update.h"
#include "core/tape/tape_thread.h"

namespace kova::live {

namespace {

constexpr int64_t kBin1ResubscribeMs = 10'000;
constexpr std::chrono::milliseconds kReadTurn{200};

std::string rate_text(uint64_t count, int64_t window_ms) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(count) * 60'000.0 / static_cast<double>(window_ms));
  return buf;
}

}  // namespace

std::optional<std::string> ChainStats::RateWindow::add(uint64_t first_n, uint64_t second_n,
                                                       int64_t now_ms, std::string_view label,
                                                       std::string_view first_unit,
                                                       std::string_view second_unit,
                                                       uint64_t first_after) {
  first += first_n;
  second += second_n;
  const int64_t window = now_ms - since_ms;
  if (window < 60'000) return std::nullopt;
  std::string line = std::string(label) + " " + rate_text(first, window) + " " +
                     std::string(first_unit) + "/min, " + rate_text(second, window) + " " +
                     std::string(second_unit) + "/min";
  since_ms = now_ms;
  first = first_after;
  second = 0;
  return line;
}

std::vector<std::string> ChainStats::subscribed(std::string_view id, const LiveSubscription& sub, int64_t now_ms) {
  if (sub.channel != "zqf" || !sub.params) return {};
  const auto* scope = sub.params->if_contains("scope");
  if (!scope || !scope->is_string() || scope->as_string() != "chain") return {};
  size_t roots = 0;
  if (const auto* s = sub.params->if_contains("symbols"); s && s->is_array()) roots = s->as_array().size();
  std::lock_guard lock(mu_);
  subs_[std::string(id)] = SubStat{now_ms, std::nullopt, RateWindow{now_ms}};
  return {std::string(id) + " subscribed (" + std::to_string(roots) + " root(s))"};
}

std::vector<std::string> ChainStats::unsubscribed(std::string_view id) {
  std::lock_guard lock(mu_);
  auto it = subs_.find(id);
  if (it == subs_.end()) return {};
  subs_.erase(it);
  return {std::string(id) + " unsubscribed"};
}

std::vector<std::string> ChainStats::data(std::string_view id, size_t rows, int64_t now_ms) {
  std::lock_guard lock(mu_);
  auto it = subs_.find(id);
  if (it == subs_.end()) return {};
  SubStat& s = it->second;
  std::vector<std::string> out;
  if (!s.first_ms) {
    s.first_ms = now_ms;
    out.push_back(std::string(id) + " first arrival " + std::to_string(now_ms - s.subscribed_ms) +
                  " ms after the subscription (" + std::to_string(rows) + " rows)");
  }
  // A new window starts from no message.
  if (auto line = s.rate.add(1, rows, now_ms, id, "frames", "rows", 0)) out.push_back(std::move(*line));
  return out;
}

std::vector<std::string> ChainStats::book_changed(std::string_view key, size_t expiries, int64_t now_ms) {
  std::lock_guard lock(mu_);
  std::vector<std::string> out;
  auto it = books_.find(key);
  if (it == books_.end()) {
    it = books_.emplace(std::string(key), BookStat{RateWindow{now_ms}}).first;
    out.push_back(std::string(key) + " first frame (" + std::to_string(expiries) + " expiries)");
  }
  // A new window starts counting the frame that closed the last one.
  if (auto line = it->second.rate.add(1, expiries, now_ms, key, "frames", "expiries changed", 1))
    out.push_back(std::move(*line));
  return out;
}

std::optional<uint64_t> held_stream_from_n(const tape::TapeStore& store, std::string_view id,
                                           const CoreFeedStream& stream, std::string_view hello_run) {
  if (hello_run.empty()) return std::nullopt;
  std::lock_guard lock(store.run_lock);
  if (store.run.run_id != hello_run) return std::nullopt;
  if (auto it = store.run.last_rows.find(id); it != store.run.last_rows.end())
    return it->second == 0 ? std::nullopt : std::optional<uint64_t>(it->second + 1);
  for (const tape::PendingSubscription& p : store.run.pending)
    if (p.tickers == stream.symbols && p.min_premium == stream.min_premium && p.last_row != 0)
      return p.last_row + 1;
  return std::nullopt;
}

namespace {

// One connection's run: the session, the socket and the loop's own state.
class SessionRun {
 public:
  SessionRun(LiveLoopContext& ctx, LiveThreadState& st, WsConnection& ws)
      : ctx_(ctx), st_(st), ws_(ws), clock_(ctx.clock ? *ctx.clock : system_clock()),
        session_(make_sinks(), clock_.monotonic_ms()) {
    if (!ctx_.side.stream) ctx_.side.stream = &ctx_.stream;
    session_.set_wanted(st_.subscriptions);
  }

  LiveOutcome run(LiveLinkShared& shared) {
    const LiveEnd end = turns(shared);
    finish();
    LiveOutcome o;
    o.kind = end.kind;
    o.code = end.code;
    return o;
  }

 private:
  int64_t now() const { return clock_.monotonic_ms(); }
  tape::TapeHandle* tape(bool start = false) const {
    if (!ctx_.side.live_tape) return nullptr;
    tape::TapeHandle* t = ctx_.side.live_tape(start);
    return t && t->started ? t : nullptr;
  }
  void post(CoreEventKind kind) const {
    if (ctx_.events) ctx_.events->post(CoreEvent{kind});
  }
  void diag(std::string_view label, const std::vector<std::string>& lines) const {
    for (const std::string& l : lines) {
      if (ctx_.diag)
        ctx_.diag(label, l);
      else
        diag_line(label, l);
    }
  }
  bool diagnostics() const { return ctx_.diag || diagnostics_on(); }

  LiveEnd turns(LiveLinkShared& shared) {
    for (;;) {
      // Commands.
      bool redo = false;
      bool applied = false;
      for (LiveControl& c : take_live_controls(shared)) {
        const bool counts = c.kind == LiveControl::Kind::token || c.kind == LiveControl::Kind::reconnect;
        const bool r = apply_live_command(st_, std::move(c), &ctx_.side);
        redo |= counts && r;
        applied = true;
      }
      st_.queued_requests.clear();
      {
        std::lock_guard lock(shared.mu);
        if (shared.senders_gone) return LiveEnd{4, 0};
      }
      if (redo) return LiveEnd{static_cast<uint16_t>(st_.token ? 3 : 4), 0};
      if (applied) session_.set_wanted(st_.subscriptions);
      // A replay waits: the live thread runs it.
      if (st_.replay_start) return LiveEnd{4, 0};
      resubscribe_steps();
      // Nothing goes out before the hello; the call keeps the idle timer.
      for (const std::string& m : session_.outgoing(now()))
        if (!ws_.send_text(m)) return LiveEnd{2, 0};
      WsRead r = ws_.read_for(kReadTurn);
      if (const uint64_t c = ws_.control_frames(); c != control_seen_) {
        control_seen_ = c;
        session_.on_other(now());
      }
      switch (r.kind) {
        case WsRead::Kind::timeout:
          break;
        case WsRead::Kind::closed:
          return LiveEnd{0, r.close_code};
        case WsRead::Kind::failed:
          return LiveEnd{2, 0};
        case WsRead::Kind::text:
          ctx_.figures.last_message_ms.store(clock_.wall_ms(), std::memory_order_relaxed);
          text_bytes_ = r.data.size();
          session_.on_text(r.data, now());
          break;
        case WsRead::Kind::binary:
          ctx_.figures.last_message_ms.store(clock_.wall_ms(), std::memory_order_relaxed);
          session_.on_other(now());
          if (!on_binary(std::move(r.data))) return LiveEnd{2, 0};
          break;
      }
      // Floored streams: one unsubscribe each; a failed send is ignored.
      for (const std::string& m : session_.take_floor_unsubscribes()) (void)ws_.send_text(m);
      if (auto end = session_.after_read(now())) return *end;
    }
  }

  void resubscribe_steps() {
    if (tape::TapeHandle* t = tape(); t && t->queue && bin1_id_ && session_.is_wanted(*bin1_id_) &&
                                      (!bin1_resub_at_ || now() - *bin1_resub_at_ > kBin1ResubscribeMs) &&
                                      t->queue->resync_wanted.exchange(false)) {
      session_.forget_sent(*bin1_id_);
      bin1_resub_at_ = now();
    }
    std::lock_guard lock(ctx_.stream.mu);
    StreamState& s = ctx_.stream.state;
    if (!s.resubscribe_core) return;
    // The flag is taken by the first subscribe over all tickers; without
    // such a stream nothing could take it, so it is dropped here.
    const bool taker = std::any_of(st_.subscriptions.begin(), st_.subscriptions.end(), [&](const auto& e) {
      if (!e.first.starts_with('c')) return false;
      auto cs = s.core_streams.find(e.first);
      return cs == s.core_streams.end() || cs->second.symbols.empty();
    });
    if (!taker) {
      s.resubscribe_core = false;
      return;
    }
    session_.resend_core_feed();
  }

  // 4.204: one binary frame; false when a send failed.
  bool on_binary(std::string frame) {
    const auto bytes = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(frame.data()), frame.size());
    switch (binary_frame_kind(bytes)) {
      case BinaryKind::bin2:
        on_bin2(bytes);
        return true;
      case BinaryKind::mcb1:
        return on_chain_book(bytes);
      case BinaryKind::mpu1: {
        auto doc = read_mpu1_frame(bytes);
        if (!doc) {
          ctx_.refused_frames.fetch_add(1, std::memory_order_relaxed);
          return true;
        }
        if (ctx_.side.push && ctx_.side.push->store_push_frame(*doc, frame.size())) post(CoreEventKind::push_changed);
        return true;
      }
      case BinaryKind::mdy1:
        on_day_summary(bytes);
        return true;
      case BinaryKind::bin1:
        on_bin1(std::move(frame));
        return true;
    }
    return true;
  }

  void on_bin2(std::span<const uint8_t> frame) {
    ctx_.figures.bin2_bytes.fetch_add(frame.size(), std::memory_order_relaxed);
    if (frame.size() >= 2 && frame[1] <= 3) ctx_.figures.bin2_seen[frame[1]].store(true, std::memory_order_relaxed);
    feed::FeedResult<feed::MarketFrame> decoded;
    {
      std::lock_guard lock(ctx_.bin2_mu);
      decoded = feed::decode_bin2_market_frame(frame, ctx_.bin2, clock_.wall_ms() / 86'400'000);
    }
    if (!decoded) {
      ctx_.refused_frames.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    if (auto* v = std::get_if<boost::json::value>(&decoded->content)) {
      const std::string text = json::write(*v);
      text_bytes_ = text.size();
      session_.on_text(text, now());
      return;
    }
    auto& rows = std::get<std::vector<feed::QuoteBookRow>>(decoded->content);
    ctx_.chain_rows_total.fetch_add(rows.size(), std::memory_order_relaxed);
    if (ctx_.chain_rows) ctx_.chain_rows(std::move(rows));
  }

  bool on_chain_book(std::span<const uint8_t> frame) {
    std::string refused_id;
    auto book = read_mcb1_frame(frame, &refused_id);
    if (!book) {
      ctx_.refused_frames.fetch_add(1, std::memory_order_relaxed);
      // The gateway sends a whole book again after a fresh subscribe.
      if (refused_id.empty() || !session_.is_wanted(refused_id)) return true;
      if (ctx_.side.push && !ctx_.side.push->push_id_mapped(refused_id)) return true;
      session_.forget_sent(refused_id);
      return static_cast<bool>(ws_.send_text(unsubscribe_message(refused_id)));
    }
    if (ctx_.side.push && ctx_.side.push->store_chain_book(*book)) {
      if (diagnostics()) diag("chain book", ctx_.chain_stats.book_changed(book->key, book->parts.size(), now()));
      post(CoreEventKind::push_changed);
    }
    return true;
  }

  void on_day_summary(std::span<const uint8_t> frame) {
    if (!tape() || !ctx_.read_day_summary) return;
    if (!ctx_.day_worker) ctx_.day_worker = std::make_unique<DaySummaryWorker>(ctx_.read_day_summary);
    ctx_.day_worker->submit(std::vector<uint8_t>(frame.begin(), frame.end()));
  }

  void on_bin1(std::string frame) {
    feed::ByteCursor c(frame);
    auto head = feed::read_bin1_record(c);
    if (!head) return;
    if (!head->text.empty()) {
      bin1_id_ = head->text;
    } else if (!bin1_id_) {
      return;
    }
    const std::string& id = *bin1_id_;
    if (!id.starts_with('c') || !session_.is_wanted(id)) return;
    if (!head->flag0)
      note_bin1_frame(ctx_.lag, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(frame.data()), frame.size()),
                      now(), clock_.wall_ms());
    hand_bin1_to_tape(tape(), id, std::move(frame));
  }

  // The hello steps.
  void on_hello(const GatewayLimits& limits, std::string_view epoch) {
    ctx_.figures.full_tape.store(limits.full_tape, std::memory_order_relaxed);
    std::vector<std::string> lines;
    {
      std::lock_guard lock(ctx_.stream.mu);
      StreamState& s = ctx_.stream.state;
      s.limits_held = true;
      s.limits = limits;
      if (tape::TapeHandle* t = tape()) {
        s.hello_seen = true;
        s.run = std::string(epoch);
        tape::TapeMessage run = tape::TapeMessage::of(tape::TapeMessageKind::server_run);
        run.id = std::string(epoch);
        tape::tape_send(*t, std::move(run));
        if (!epoch.empty()) hello_day_rule(s, *t, epoch, lines);
        for (auto& [id, cs] : s.core_streams) {
          const auto sub = st_.subscriptions.find(id);
          const bool complete = core_stream_complete(
              sub != st_.subscriptions.end() ? sub->second.params.get() : nullptr, limits.full_tape);
          if (complete == cs.complete) continue;
          cs.complete = complete;
          tape::TapeMessage m = tape::TapeMessage::of(tape::TapeMessageKind::stream_completeness);
          m.id = id;
          m.stream = tape::StreamSubscription{id, cs.symbols, cs.min_premium, cs.complete};
          tape::tape_send(*t, std::move(m));
        }
      }
    }
    if (diagnostics()) diag("day summary", lines);
    // The alert watch set follows the stream's whole-tape flag and floor.
    if (ctx_.alerts) {
      const bool started = tape() != nullptr;
      if (ctx_.figures.hello_count.load(std::memory_order_relaxed) > 0) alerts::alerts_stream_reconnected(*ctx_.alerts);
      alerts::update_live_watch_inputs(*ctx_.alerts, [&](alerts::WatchInputs& w) {
        w.whole_tape = limits.full_tape;
        w.raw_floor = limits.wildcard_min_premium;
        w.tape_started = started;
      });
    }
    if (ctx_.side.push) ctx_.side.push->connection_greeted();
    live_connection_number().fetch_add(1);
    ctx_.figures.hello_count.fetch_add(1, std::memory_order_relaxed);
    ctx_.figures.connected.store(true, std::memory_order_relaxed);
    if (ctx_.events) {
      CoreEvent h{CoreEventKind::hello};
      h.subs = limits.subs;
      h.wildcard_min_premium = limits.wildcard_min_premium;
      ctx_.events->post(h);
      CoreEvent c{CoreEventKind::connection};
      c.state = 2;
      ctx_.events->post(c);
    }
  }

  void hello_day_rule(StreamState& s, tape::TapeHandle& t, std::string_view epoch, std::vector<std::string>& lines) {
    const DayCatchup::Kind old = s.today.kind;
    if (s.today.kind == DayCatchup::Kind::idle || s.today.run != epoch)
      s.today = DayCatchup{DayCatchup::Kind::want, std::string(epoch)};
    if ((s.today.kind == DayCatchup::Kind::want || s.today.kind == DayCatchup::Kind::retry) &&
        ctx_.catchup_armed && ctx_.catchup_armed())
      send_expect(t, s.today.run);
    if (old != s.today.kind)
      lines.push_back("state " + std::string(day_catchup_name(old)) + " -> " +
                      std::string(day_catchup_name(s.today.kind)) + " at hello");
  }

  void send_expect(tape::TapeHandle& t, const std::string& run) {
    if (!ctx_.expect_day_summary) return;
    tape::TapeMessage m = tape::TapeMessage::of(tape::TapeMessageKind::task);
    auto expect = ctx_.expect_day_summary;
    m.task = [expect, run](tape::TapeContext& tc) { expect(tc, run); };
    tape::tape_send(t, std::move(m));
  }

  void on_subscribing(std::string_view id, const LiveSubscription& sub) {
    if (diagnostics()) diag("zqf chain", ctx_.chain_stats.subscribed(id, sub, now()));
    if (!id.starts_with('d')) return;
    const auto* which = sub.params ? sub.params->if_contains("which") : nullptr;
    const bool previous = which && which->is_string() && which->as_string() == "previous";
    std::vector<std::string> lines;
    std::optional<std::string> expect_run;
    {
      std::lock_guard lock(ctx_.stream.mu);
      StreamState& s = ctx_.stream.state;
      if (previous) {
        if (s.previous.kind == PrevDayCatchup::Kind::wanted) {
          s.previous = PrevDayCatchup{PrevDayCatchup::Kind::asked, s.previous.run, std::string(id), clock_.wall_ms()};
          lines.push_back("previous day: asked");
        }
      } else if (s.today.kind == DayCatchup::Kind::want) {
        s.today.kind = DayCatchup::Kind::asked;
        s.today.asked_ms = clock_.wall_ms();
        lines.push_back("asked (try " + std::to_string(s.today.tries + 1) + ")");
        expect_run = s.today.run;
      }
      if (expect_run)
        if (tape::TapeHandle* t = tape(true)) send_expect(*t, *expect_run);
    }
    if (diagnostics()) diag("day summary", lines);
  }

  void on_day_error(std::string_view id, std::string_view code) {
    std::vector<std::string> lines;
    bool changed = false;
    {
      std::lock_guard lock(ctx_.stream.mu);
      StreamState& s = ctx_.stream.state;
      if (s.previous.kind == PrevDayCatchup::Kind::asked && s.previous.id == id) {
        s.previous = PrevDayCatchup{PrevDayCatchup::Kind::not_given, s.previous.run};
        lines.push_back("previous day: not given (" + std::string(code) + ")");
        changed = true;
      } else if (tape()) {
        if (ctx_.day_summary_refused) {
          ctx_.day_summary_refused(s.today, code, clock_.wall_ms());
        } else {
          lines.push_back("refused (unavailable, " + std::string(code) + ")");
          s.today = DayCatchup{DayCatchup::Kind::retry, s.today.run, s.today.tries, 0, "unavailable"};
        }
        changed = true;
      }
    }
    if (diagnostics()) diag("day summary", lines);
    if (changed) post(CoreEventKind::day_summary_changed);
  }

  std::optional<uint64_t> from_n(std::string_view id, const LiveSubscription& sub) {
    std::string run;
    CoreFeedStream cs;
    {
      std::lock_guard lock(ctx_.stream.mu);
      StreamState& s = ctx_.stream.state;
      auto it = s.core_streams.find(id);
      cs = it != s.core_streams.end() ? it->second : core_stream_of(id, sub.params.get(), s.limits.full_tape);
      if (s.resubscribe_core && cs.symbols.empty()) {
        s.resubscribe_core = false;
        return s.resume_row;
      }
      run = s.run;
    }
    tape::TapeHandle* t = tape();
    if (!t || !t->store) return std::nullopt;
    return held_stream_from_n(*t->store, id, cs, run);
  }

  LiveSinks make_sinks() {
    LiveSinks k;
    k.core_text = [this](std::string_view id, std::string_view text) {
      if (tape::TapeHandle* t = tape())
        tape::tape_send(*t, tape::TapeMessage::core_text(std::string(id), std::string(text)));
    };
    k.push_message = [this](std::string_view, const boost::json::object& m) {
      return ctx_.side.push && apply_push_message(m, text_bytes_, *ctx_.side.push);
    };
    k.push_error = [this](std::string_view id, std::string_view code) {
      return ctx_.side.push && ctx_.side.push->on_push_subscription_error(id, code);
    };
    k.day_error = [this](std::string_view id, std::string_view code) { on_day_error(id, code); };
    k.alert_rows = [this](const boost::json::array& rows, const boost::json::object& params, uint64_t skipped) {
      return ctx_.alerts && alert_rows_from_feed(*ctx_.alerts, params, rows, skipped, now());
    };
    k.market_rows = [this](const boost::json::array& rows, const boost::json::object& message) {
      return ctx_.market_rows && ctx_.market_rows(rows, message);
    };
    k.quote_rows = [this](const boost::json::array& rows) {
      ctx_.chain_rows_total.fetch_add(rows.size(), std::memory_order_relaxed);
      if (ctx_.quote_rows) ctx_.quote_rows(rows);
    };
    k.hello = [this](const GatewayLimits& l, std::string_view epoch) { on_hello(l, epoch); };
    k.feed_status = [this](const FeedStatusFacts& f, bool) {
      if (!ctx_.events) return;
      CoreEvent e{CoreEventKind::feed_status};
      e.feed_up = f.feed_up;
      if (f.age_present) e.last_print_age_ms = f.age_ms;
      ctx_.events->post(e);
    };
    k.feed_lost = [this](const boost::json::value& v) {
      tape::TapeHandle* t = tape();
      if (!t) return;
      tape::TapeMessage m = tape::TapeMessage::of(tape::TapeMessageKind::feed_lost);
      if (const auto* u = v.if_uint64())
        m.row = *u;
      else if (const auto* i = v.if_int64(); i && *i >= 0)
        m.row = static_cast<uint64_t>(*i);
      tape::tape_send(*t, std::move(m));
    };
    k.replay_clock = [this](std::optional<ReplayClock> c) {
      std::lock_guard lock(ctx_.replay_clock.mu);
      ctx_.replay_clock.clock = c;
      ctx_.replay_clock.arrived_mono_ms = now();
    };
    k.live_clock = [this](int64_t ms) { set_live_clock(ctx_.lag, ms, clock_.wall_ms()); };
    k.frames = [this](FrameBatch b) {
      if (ctx_.frames) ctx_.frames(std::move(b));
    };
    k.alerts_fired = [this] { post(CoreEventKind::alerts_fired); };
    k.market_changed = [this] { post(CoreEventKind::market_changed); };
    k.push_changed = [this] { post(CoreEventKind::push_changed); };
    k.from_n = [this](std::string_view id, const LiveSubscription& sub) { return from_n(id, sub); };
    k.subscribing = [this](std::string_view id, const LiveSubscription& sub) { on_subscribing(id, sub); };
    k.unsubscribing = [this](std::string_view id) {
      if (diagnostics()) diag("zqf chain", ctx_.chain_stats.unsubscribed(id));
    };
    k.data_rows = [this](std::string_view id, size_t rows) {
      if (diagnostics()) diag("zqf chain", ctx_.chain_stats.data(id, rows, now()));
    };
    return k;
  }

  // The end steps, whatever the end.
  void finish() {
    ctx_.figures.connected.store(false, std::memory_order_relaxed);
    {
      std::lock_guard lock(ctx_.replay_clock.mu);
      ctx_.replay_clock.clock.reset();
    }
    if (tape::TapeHandle* t = tape()) {
      {
        std::lock_guard lock(ctx_.stream.mu);
        StreamState& s = ctx_.stream.state;
        if (s.today.kind == DayCatchup::Kind::asked) s.today.kind = DayCatchup::Kind::want;
        s.hello_seen = false;
      }
      tape::tape_send(*t, tape::TapeMessage::of(tape::TapeMessageKind::connection_ended));
    }
    if (ctx_.side.push) ctx_.side.push->connection_ended();
    post(CoreEventKind::push_changed);
    ws_.close(0);
  }

  LiveLoopContext& ctx_;
  LiveThreadState& st_;
  WsConnection& ws_;
  Clock& clock_;
  LiveSession session_;
  std::optional<std::string> bin1_id_;
  std::optional<int64_t> bin1_resub_at_;
  size_t text_bytes_ = 0;
  uint64_t control_seen_ = 0;
};

}  // namespace

LiveOutcome run_live_session(LiveLoopContext& ctx, LiveThreadState& st, WsConnection& ws, LiveLinkShared& shared) {
  SessionRun run(ctx, st, ws);
  return run.run(shared);
}

LiveMessageLoop live_session_loop(std::shared_ptr<LiveLoopContext> ctx) {
  return [ctx](LiveThreadState& st, WsConnection& ws, LiveLinkShared& shared) {
    return run_live_session(*ctx, st, ws, shared);
  };
}

std::function<bool(LiveThreadState&, LiveControl)> live_control_applier(std::shared_ptr<LiveLoopContext> ctx) {
  return [ctx](LiveThreadState& st, LiveControl c) {
    if (!ctx->side.stream) ctx->side.stream = &ctx->stream;
    return apply_live_command(st, std::move(c), &ctx->side);
  };
}

}  // namespace kova::live
