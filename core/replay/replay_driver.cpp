#include "core/replay/replay_driver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <thread>

#include <boost/json.hpp>

#include "core/live/live_loop.h"
#include "core/replay/checkpoints.h"
#include "core/replay/manifest.h"
#include "core/replay/replay_fetch.h"
#include "core/replay/replay_rows.h"
#include "core/replay/replay_state.h"
#include "core/tape/tape_thread.h"
#include "core/text/white_space.h"

namespace kova::replay {

namespace {

constexpr uint64_t kReplayBacklogHold = 0x1800000;
constexpr uint64_t kReadAheadBytes = 0x2FFFFFF;
constexpr size_t kPaneBatchRows = 300;

using Bytes = std::shared_ptr<const std::string>;

struct OpenMinute {
  uint64_t index = 0;
  MinuteLineReader reader;
};

struct ReplayPlayer {
  bool filling = true;
  int64_t target_ms = 0;
  std::shared_ptr<const DayManifest> manifest;
  std::string previous_epoch;
  std::optional<std::pair<std::string, int64_t>> pending_row;
  std::optional<OpenMinute> current;
  ReplayClockState clock;
  uint64_t next_fetch = 0;
  uint64_t in_flight = 0;
  std::map<uint64_t, std::optional<Bytes>> fetched;  // none: the minute failed
  uint64_t next_feed = 0;
  std::optional<int64_t> fed_up_to;
  uint64_t current_index = 0;
  uint64_t generation = 0;
  // Rows at or before this were already in the restored checkpoint.
  std::optional<int64_t> held_up_to;
  bool run_pending = false;  // a server run waits to go out before the next row
};

enum class FillEnd : uint8_t { full, beyond, stalled, ended, run_sent, held };

class ReplayRun {
 public:
  ReplayRun(live::LiveThreadState& st, live::LiveLinkShared& shared, const ReplayDriverConfig& cfg)
      : st_(st),
        shared_(shared),
        cfg_(cfg),
        clock_(cfg.clock ? *cfg.clock : system_clock()),
        ctx_(*cfg.live),
        published_(cfg.shared ? cfg.shared : std::make_shared<ReplayShared>()) {}

  void run();

 private:
  int64_t now() const { return clock_.monotonic_ms(); }
  tape::TapeHandle* tape() const { return ctx_.side.replay_tape ? ctx_.side.replay_tape() : nullptr; }
  uint64_t backlog() const {
    auto* t = tape();
    return t && t->queue ? t->queue->backlog_bytes.load() : 0;
  }
  void send_tape(tape::TapeMessage m) {
    if (auto* t = tape()) tape::tape_send(*t, std::move(m));
  }
  void post(live::CoreEvent e) {
    if (ctx_.events) ctx_.events->post(e);
  }
  void post_kind(live::CoreEventKind k) {
    live::CoreEvent e;
    e.kind = k;
    post(e);
  }
  const DayManifest& day() const { return *player_.manifest; }
  std::optional<std::pair<int64_t, int64_t>> bounds() const { return replay_bounds(day()); }

  void start_fetch();
  void reset_player(int64_t target);
  void take_start(live::ReplayCommand start, bool first);
  bool cycle();
  bool apply_commands();
  void consume_replay_queue(bool& stop);
  void restore();
  void prepare_replay_tape(int64_t target);
  bool wait_drained(std::chrono::milliseconds limit, std::chrono::milliseconds step);
  void take_answers();
  void resend_retries();
  void request_minutes();
  void feed();
  FillEnd fill(std::vector<std::string>& batch, int64_t began);
  bool open_next(std::vector<std::string>& batch, FillEnd& end, int64_t began);
  void flush(std::vector<std::string>& batch, bool filling_at_start);
  void maybe_checkpoint();
  void flush_panes(bool force);
  void publish();
  void exit();

  live::LiveThreadState& st_;
  live::LiveLinkShared& shared_;
  const ReplayDriverConfig& cfg_;
  Clock& clock_;
  live::LiveLoopContext& ctx_;
  std::shared_ptr<ReplayShared> published_;

  ReplayPlayer player_;
  std::unique_ptr<Sender<MinuteFileRequest>> requests_;
  std::unique_ptr<Receiver<MinuteFileReply>> replies_;
  std::vector<MinuteFileRequest> in_flight_list_;
  std::deque<std::tuple<int64_t, uint64_t, uint64_t>> retries_;
  std::optional<std::string> fatal_;
  bool ended_ = false;
  int32_t missing_ = 0;
  std::vector<live::FrameBatch> panes_;
  std::optional<uint64_t> checkpoint_at_;
  std::map<uint64_t, int64_t> checkpoint_fed_;  // minute -> fed_up_to sent with it
  bool restore_needed_ = false;
  int64_t last_status_ = 0;
  int64_t last_pane_flush_ = 0;
  bool alerts_fired_ = false;
};

void ReplayRun::start_fetch() {
  requests_.reset();
  replies_.reset();
  if (!cfg_.fetch_for_token || !st_.token) return;
  auto [tx, rx] = spawn_replay_fetch(cfg_.fetch_for_token(*st_.token), day().day, clock_, cfg_.fetch_threads);
  requests_ = std::make_unique<Sender<MinuteFileRequest>>(std::move(tx));
  replies_ = std::make_unique<Receiver<MinuteFileReply>>(std::move(rx));
}

void ReplayRun::reset_player(int64_t target) {
  ReplayPlayer p;
  p.manifest = player_.manifest;
  p.filling = true;
  p.target_ms = target;
  p.clock.speed = player_.clock.speed;
  p.clock.paused = player_.clock.paused;
  p.clock.set_position(target, now());
  p.in_flight = player_.in_flight;
  p.generation = player_.generation + 1;
  player_ = std::move(p);
}

void ReplayRun::take_start(live::ReplayCommand start, bool first) {
  player_.manifest = std::static_pointer_cast<const DayManifest>(start.session);
  player_.generation = 0;
  player_.in_flight = 0;
  player_.clock.speed = clamp_replay_speed(start.speed);
  player_.clock.paused = false;
  start_fetch();
  reset_player(start.at_ms);
  in_flight_list_.clear();
  retries_.clear();
  fatal_.reset();
  ended_ = false;
  missing_ = 0;
  checkpoint_at_.reset();
  checkpoint_fed_.clear();
  if (cfg_.enter_alerts) cfg_.enter_alerts(day().day);
  if (first) {
    prepare_replay_tape(start.at_ms);
  } else {
    restore_needed_ = true;
  }
}

void ReplayRun::prepare_replay_tape(int64_t target) {
  send_tape(tape::TapeMessage::of(tape::TapeMessageKind::reset));
  std::vector<std::string> held;
  if (ctx_.side.stream) {
    std::lock_guard lock(ctx_.side.stream->mu);
    for (const auto& [id, s] : ctx_.side.stream->state.core_streams) {
      tape::TapeMessage m = tape::TapeMessage::of(tape::TapeMessageKind::stream_completeness);
      m.id = id;
      m.stream = tape::StreamSubscription{id, s.symbols, s.min_premium, s.min_premium <= 0 && s.symbols.empty()};
      send_tape(std::move(m));
      held.push_back(id);
    }
  }
  tape::TapeMessage h = tape::TapeMessage::of(tape::TapeMessageKind::held_streams);
  h.first = held;
  h.second = held;
  send_tape(std::move(h));
  published_->tape_clock_us.store(saturating_us(target));
}

bool ReplayRun::wait_drained(std::chrono::milliseconds limit, std::chrono::milliseconds step) {
  // The tape thread drains in real time: the limit is real time too.
  const auto until = std::chrono::steady_clock::now() + limit;
  while (backlog() != 0) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(step);
  }
  return true;
}

void ReplayRun::restore() {
  restore_needed_ = false;
  const int64_t target = player_.target_ms;
  if (backlog() != 0) {
    if (auto* t = tape(); t && t->queue) t->queue->discard.store(true);
    wait_drained(std::chrono::seconds(10), std::chrono::milliseconds(2));
  }
  std::optional<uint64_t> index;
  bool answered = false;
  if (auto* t = tape()) {
    auto [tx, rx] = make_channel<std::optional<uint64_t>>();
    tape::TapeMessage m = tape::TapeMessage::of(tape::TapeMessageKind::task);
    const std::string day_text = day().day;
    // The task may run after this run has given up waiting and ended, so it
    // holds nothing of the run's: it times itself with the system clock.
    m.task = [tx, day_text, target, list = published_->checkpoints](tape::TapeContext& c) mutable {
      restore_replay_checkpoint(*list, c, day_text, target, system_clock(),
                                [&tx](std::optional<uint64_t> i) { tx.send(i); });
    };
    tape::tape_send(*t, std::move(m));
    if (auto a = rx.recv_for(std::chrono::seconds(30))) {
      answered = true;
      index = *a;
    }
  }
  if (index) {
    published_->tape_clock_us.store(saturating_us(target));
    post_kind(live::CoreEventKind::day_summary_changed);
    checkpoint_at_ = *index;
    reset_player(target);
    const uint64_t i = std::min<uint64_t>(*index, day().minutes.size());
    player_.next_fetch = player_.next_feed = player_.current_index = i;
    // The checkpoint holds every row up to what was fed when it was taken:
    // the minute it was taken in is fed again from its start.
    if (auto f = checkpoint_fed_.find(*index); f != checkpoint_fed_.end()) player_.held_up_to = f->second;
  } else {
    if (!answered && std::getenv("KOVA_TERMINAL_REPLAY_LOG"))
      std::fputs("replay: restore not answered in 30 s\n", stderr);
    checkpoint_at_.reset();
    wait_drained(std::chrono::seconds(10), std::chrono::milliseconds(2));
    prepare_replay_tape(target);
    post_kind(live::CoreEventKind::day_summary_changed);
  }
  if (cfg_.restart_alerts) cfg_.restart_alerts();
  panes_.clear();
}

void ReplayRun::take_answers() {
  if (!replies_) return;
  while (auto a = replies_->recv_for(std::chrono::milliseconds(0))) {
    if (!a->result && a->result.error() == 401) {
      retries_.emplace_back(now() + 3'000, a->index, a->tag);
      continue;
    }
    auto it = std::find_if(in_flight_list_.begin(), in_flight_list_.end(),
                           [&](const MinuteFileRequest& r) { return r.index == a->index && r.tag == a->tag; });
    if (it != in_flight_list_.end()) in_flight_list_.erase(it);
    if (!a->result && a->result.error() == 403) fatal_ = "403";
    if (!a->result && a->tag == player_.generation) missing_ += 1;
    if (player_.in_flight > 0) player_.in_flight -= 1;
    if (a->tag != player_.generation || a->index < player_.next_feed) continue;
    if (!a->result || a->result->size() > kMaxMinuteFileBytes) {
      player_.fetched[a->index] = std::nullopt;
    } else {
      player_.fetched[a->index] = std::make_shared<const std::string>(std::move(*a->result));
    }
  }
}

void ReplayRun::resend_retries() {
  const int64_t t = now();
  std::deque<std::tuple<int64_t, uint64_t, uint64_t>> keep;
  for (auto& r : retries_) {
    if (std::get<0>(r) > t) {
      keep.push_back(r);
      continue;
    }
    auto it = std::find_if(in_flight_list_.begin(), in_flight_list_.end(), [&](const MinuteFileRequest& q) {
      return q.index == std::get<1>(r) && q.tag == std::get<2>(r);
    });
    if (it != in_flight_list_.end() && requests_) requests_->send(*it);
  }
  retries_ = std::move(keep);
}

void ReplayRun::request_minutes() {
  if (fatal_ || !requests_) return;
  const uint64_t n = day().minutes.size();
  uint64_t most = 2, window = 3;
  if (player_.filling) {
    most = 6;
    window = 12;
  } else if (player_.clock.speed >= 10) {
    window = 5;
  } else if (player_.clock.speed >= 5) {
    window = 4;
  }
  while (player_.next_fetch < n) {
    uint64_t waiting = 0, bytes = player_.current ? player_.current->reader.byte_count() : 0;
    for (const auto& [i, b] : player_.fetched) {
      waiting += 1;
      if (b && *b) bytes += (*b)->size();
    }
    if (player_.in_flight >= most) break;
    if (player_.in_flight + waiting + (player_.current ? 1 : 0) >= window) break;
    if (bytes > kReadAheadBytes) break;
    MinuteFileRequest r{player_.next_fetch, player_.generation, day().minutes[player_.next_fetch].file};
    in_flight_list_.push_back(r);
    requests_->send(std::move(r));
    player_.next_fetch += 1;
    player_.in_flight += 1;
  }
}

bool ReplayRun::open_next(std::vector<std::string>& batch, FillEnd& end, int64_t began) {
  const uint64_t n = day().minutes.size();
  for (;;) {
    if (player_.next_feed >= n) {
      if (!batch.empty()) {
        end = FillEnd::stalled;
        return false;
      }
      if (player_.filling) {
        player_.clock.set_position(player_.target_ms, began);
        player_.filling = false;
      }
      player_.clock.pause(true, now());
      ended_ = true;
      end = FillEnd::ended;
      return false;
    }
    auto it = player_.fetched.find(player_.next_feed);
    if (it == player_.fetched.end()) {
      if (batch.empty()) limit_clock_lead(player_.clock, player_.filling, player_.fed_up_to, now(), 2'000);
      end = FillEnd::stalled;
      return false;
    }
    std::optional<Bytes> bytes = std::move(it->second);
    const uint64_t index = it->first;
    player_.fetched.erase(it);
    if (!bytes) {
      player_.next_feed += 1;
      continue;
    }
    player_.current_index = index;
    player_.next_feed = index + 1;
    player_.current = OpenMinute{index, MinuteLineReader(*bytes)};
    const std::string& epoch = day().minutes[index].epoch;
    if (epoch != player_.previous_epoch) {
      player_.previous_epoch = epoch;
      player_.run_pending = true;
      if (!batch.empty()) {
        end = FillEnd::stalled;
        return false;
      }
      tape::TapeMessage m = tape::TapeMessage::of(tape::TapeMessageKind::server_run);
      m.id = "replay:" + day().day + ":" + epoch;
      send_tape(std::move(m));
      player_.run_pending = false;
      end = FillEnd::run_sent;
      return false;
    }
    return true;
  }
}

FillEnd ReplayRun::fill(std::vector<std::string>& batch, int64_t began) {
  if (player_.run_pending) {
    tape::TapeMessage m = tape::TapeMessage::of(tape::TapeMessageKind::server_run);
    m.id = "replay:" + day().day + ":" + player_.previous_epoch;
    send_tape(std::move(m));
    player_.run_pending = false;
    return FillEnd::run_sent;
  }
  const size_t limit = player_.filling ? 5'000 : 20'000;
  const int64_t target = player_.filling ? player_.target_ms : player_.clock.current(now());
  for (;;) {
    if (batch.size() >= limit) return FillEnd::full;
    std::string row;
    int64_t live_ms = 0;
    if (player_.pending_row) {
      row = std::move(player_.pending_row->first);
      live_ms = player_.pending_row->second;
      player_.pending_row.reset();
    } else {
      if (!player_.current) {
        FillEnd end{};
        if (!open_next(batch, end, began)) return end;
      }
      auto line = player_.current->reader.next_line();
      if (!line) {
        player_.current.reset();
        continue;
      }
      const std::string_view t = trim_white_space(*line);
      if (t.empty()) continue;
      const auto ms = replay_row_live_ms(t);
      if (!ms) continue;
      if (player_.held_up_to && *ms <= *player_.held_up_to) continue;
      row.assign(t);
      live_ms = *ms;
    }
    if (live_ms <= target) {
      batch.push_back(std::move(row));
      if (!player_.fed_up_to || live_ms > *player_.fed_up_to) player_.fed_up_to = live_ms;
      continue;
    }
    player_.pending_row.emplace(std::move(row), live_ms);
    if (player_.filling) {
      player_.filling = false;
      player_.clock.set_position(player_.target_ms, began);
    }
    return FillEnd::beyond;
  }
}

void ReplayRun::feed() {
  if (backlog() > kReplayBacklogHold) {
    limit_clock_lead(player_.clock, player_.filling, player_.fed_up_to, now(), 3'000);
    return;
  }
  const int64_t began = now();
  const auto real_began = std::chrono::steady_clock::now();
  for (;;) {
    const bool filling_at_start = player_.filling;
    std::vector<std::string> batch;
    const FillEnd end = fill(batch, began);
    if (!batch.empty()) {
      flush(batch, filling_at_start);
      maybe_checkpoint();
    }
    if (end != FillEnd::full || !player_.filling) break;
    if (std::chrono::steady_clock::now() - real_began >= std::chrono::milliseconds(40)) break;
  }
}

void ReplayRun::flush(std::vector<std::string>& batch, bool filling_at_start) {
  // Each row is checked once: a row that is not one JSON object reaches no
  // subscription, so it cannot spoil a whole core-feed message.
  std::vector<std::shared_ptr<const boost::json::value>> parsed(batch.size());
  for (size_t i = 0; i < batch.size(); ++i) {
    boost::system::error_code ec;
    boost::json::value v = boost::json::parse(batch[i], ec);
    if (!ec && v.is_object()) parsed[i] = std::make_shared<const boost::json::value>(std::move(v));
  }
  for (const auto& [id, sub] : st_.subscriptions) {
    if (sub.channel != "tape") continue;
    const ReplayRowFilter filter = replay_filter_from_params(sub.params.get());
    const bool all = filter.empty();
    std::vector<size_t> pass;
    for (size_t i = 0; i < batch.size(); ++i)
      if (parsed[i] && (all || replay_row_passes(filter, batch[i]))) pass.push_back(i);
    if (pass.empty()) continue;
    if (id.starts_with('c')) {
      std::string text = "{\"ch\":\"tape\",\"id\":";
      text += boost::json::serialize(boost::json::string_view(id));
      text += ",\"rows\":[";
      for (size_t k = 0; k < pass.size(); ++k) {
        if (k) text += ',';
        text += batch[pass[k]];
      }
      text += "]}";
      send_tape(tape::TapeMessage::core_text(id, std::move(text)));
    } else if (id.starts_with('e')) {
      if (filling_at_start || !cfg_.alert_rows) continue;
      boost::json::array rows;
      rows.reserve(pass.size());
      for (size_t i : pass) rows.push_back(*parsed[i]);
      static const boost::json::object no_params;
      if (cfg_.alert_rows(sub.params ? *sub.params : no_params, rows)) alerts_fired_ = true;
    } else {
      auto it = std::find_if(panes_.begin(), panes_.end(), [&](const live::FrameBatch& b) { return b.id == id; });
      if (it == panes_.end()) {
        panes_.push_back(live::FrameBatch{id, {}, nullptr});
        it = std::prev(panes_.end());
      }
      for (size_t i : pass) it->rows.push_back(parsed[i]);
      if (it->rows.size() > kPaneBatchRows)
        it->rows.erase(it->rows.begin(), it->rows.end() - static_cast<ptrdiff_t>(kPaneBatchRows));
    }
  }
  if (alerts_fired_) {
    alerts_fired_ = false;
    post_kind(live::CoreEventKind::alerts_fired);
  }
}

void ReplayRun::maybe_checkpoint() {
  if (!tape() || !player_.fed_up_to) return;
  const uint64_t step = player_.filling && player_.target_ms - *player_.fed_up_to > 1'200'000 ? 30 : 2;
  const uint64_t i = player_.current_index;
  if (i == 0 || (checkpoint_at_ && i < *checkpoint_at_ + step)) return;
  wait_drained(std::chrono::seconds(5), std::chrono::milliseconds(5));
  tape::TapeMessage m = tape::TapeMessage::of(tape::TapeMessageKind::task);
  const std::string day_text = day().day;
  const int64_t fed = *player_.fed_up_to;
  // Queued behind other work, the save may run after this run has ended: it
  // holds nothing of the run's and times itself with the system clock.
  m.task = [day_text, i, fed, list = published_->checkpoints](tape::TapeContext& c) {
    save_replay_checkpoint(*list, c, day_text, i, fed, system_clock());
  };
  send_tape(std::move(m));
  checkpoint_at_ = i;
  checkpoint_fed_[i] = fed;
}

void ReplayRun::flush_panes(bool force) {
  if (panes_.empty()) return;
  if (!force && now() - last_pane_flush_ < 500) return;
  for (auto& b : panes_)
    if (ctx_.frames) ctx_.frames(std::move(b));
  panes_.clear();
  last_pane_flush_ = now();
}

void ReplayRun::publish() {
  const int64_t t = now();
  ReplayState s;
  s.day = day().day;
  s.speed = player_.clock.speed;
  s.position_ms = player_.filling ? player_.target_ms : player_.clock.current(t);
  const auto b = bounds();
  s.first_ms = b ? b->first : s.position_ms;
  s.last_ms = b ? b->second : s.position_ms;
  s.missing_minutes = missing_;
  s.paused = player_.clock.paused || ended_;
  if (fatal_) {
    s.phase = PhaseFailed{*fatal_};
  } else if (player_.filling) {
    double fraction = 1;
    if (b) {
      const int64_t first = b->first;
      if (first >= player_.target_ms || !player_.fed_up_to) {
        fraction = 0;
      } else {
        fraction = std::clamp(static_cast<double>(*player_.fed_up_to - first) /
                                  static_cast<double>(player_.target_ms - first),
                              0.0, 1.0);
      }
    }
    s.phase = PhaseFilling{fraction, player_.target_ms};
  } else if (ended_) {
    s.phase = PhaseEnded{};
  } else if (player_.in_flight > 0 && player_.fetched.empty() && !player_.current) {
    s.phase = PhaseWaiting{};
  } else {
    s.phase = PhasePlaying{};
  }
  const int64_t position = s.position_ms;
  const double speed = s.speed;
  published_->publish(std::move(s));
  std::lock_guard lock(ctx_.replay_clock.mu);
  ctx_.replay_clock.clock = live::ReplayClock{position, speed};
  ctx_.replay_clock.arrived_mono_ms = t;
}

// Applies the waiting commands; false when the driver is to end.
bool ReplayRun::apply_commands() {
  std::deque<live::LiveControl> controls;
  bool gone = false;
  {
    std::unique_lock lock(shared_.mu);
    const bool wait = !(player_.filling && !fatal_) && cfg_.command_wait_ms > 0;
    if (wait)
      shared_.changed.wait_for(lock, std::chrono::milliseconds(cfg_.command_wait_ms),
                               [&] { return !shared_.controls.empty() || shared_.senders_gone; });
    controls.swap(shared_.controls);
    gone = shared_.senders_gone;
  }
  if (gone && controls.empty()) return false;
  for (auto& c : controls) {
    const bool redo = live::apply_live_command(st_, std::move(c), &ctx_.side);
    if (!redo) continue;
    if (!st_.token) return false;  // signed out
    start_fetch();
    retries_.clear();
    if (requests_)
      for (const auto& r : in_flight_list_) requests_->send(r);
  }
  return true;
}

void ReplayRun::consume_replay_queue(bool& stop) {
  std::vector<live::ReplayCommand> queue;
  queue.swap(st_.replay_queue);
  const int64_t t = now();
  for (auto& c : queue) {
    switch (c.kind) {
      case live::ReplayCommand::Kind::speed:
        player_.clock.set_speed(c.speed, t);
        break;
      case live::ReplayCommand::Kind::pause:
        player_.clock.pause(c.pause, t);
        break;
      case live::ReplayCommand::Kind::seek: {
        int64_t target = c.at_ms;
        if (const auto b = bounds()) target = std::clamp(target, b->first, b->second);
        // A seek after the end plays again; one while paused stays paused.
        if (ended_) player_.clock.paused = false;
        ended_ = false;
        if (player_.fed_up_to && target < *player_.fed_up_to) {
          reset_player(target);
          restore_needed_ = true;
        } else {
          player_.filling = true;
          player_.target_ms = target;
          player_.clock.set_position(target, t);
          published_->tape_clock_us.store(saturating_us(target));
        }
        break;
      }
      case live::ReplayCommand::Kind::stop:
        stop = true;
        return;
      case live::ReplayCommand::Kind::start:
        break;
    }
  }
}

bool ReplayRun::cycle() {
  if (!apply_commands()) return false;
  bool stop = false;
  consume_replay_queue(stop);
  if (stop) return false;
  if (st_.replay_start) {
    live::ReplayCommand start = std::move(*st_.replay_start);
    st_.replay_start.reset();
    if (start.session) take_start(std::move(start), false);
  }
  if (restore_needed_) restore();
  take_answers();
  resend_retries();
  request_minutes();
  if (!ended_) feed();
  flush_panes(false);
  publish();
  if (now() - last_status_ >= 1'000) {
    live::CoreEvent e;
    e.kind = live::CoreEventKind::feed_status;
    e.feed_up = true;
    e.last_print_age_ms = 0;
    post(e);
    last_status_ = now();
  }
  return true;
}

void ReplayRun::exit() {
  requests_.reset();
  replies_.reset();
  ctx_.figures.connected.store(false);
  {
    std::lock_guard lock(ctx_.replay_clock.mu);
    ctx_.replay_clock.clock.reset();
  }
  if (cfg_.leave_alerts) cfg_.leave_alerts();
  published_->checkpoints->clear();
  published_->tape_selected.store(false);
  published_->tape_clock_us.store(kNoReplayClock);
  // Only now does the replay read as over: whoever sees no replay state
  // reads the live tape and the live alerts again.
  published_->publish(std::nullopt);
  send_tape(tape::TapeMessage::of(tape::TapeMessageKind::reset));
  post_kind(live::CoreEventKind::day_summary_changed);
  live::CoreEvent mode;
  mode.kind = live::CoreEventKind::connection;
  mode.state = 0;
  post(mode);
  panes_.clear();
}

void ReplayRun::run() {
  live::ReplayCommand start = std::move(*st_.replay_start);
  st_.replay_start.reset();
  if (!st_.token || !start.session) {
    published_->publish(std::nullopt);
    return;
  }
  st_.replay_running = true;
  player_.manifest = std::static_pointer_cast<const DayManifest>(start.session);
  take_start(std::move(start), true);
  ctx_.figures.hello_count.fetch_add(1);
  ctx_.figures.connected.store(true);
  ctx_.figures.full_tape.store(true);
  published_->tape_selected.store(true);
  post_kind(live::CoreEventKind::day_summary_changed);
  live::CoreEvent hello;
  hello.kind = live::CoreEventKind::hello;
  hello.subs = 40;
  hello.wildcard_min_premium = 0;
  post(hello);
  last_status_ = now() - 5'000;
  last_pane_flush_ = now();
  while (cycle()) {
  }
  exit();
  st_.replay_running = false;
}

}  // namespace

void run_replay_driver(live::LiveThreadState& st, live::LiveLinkShared& shared, const ReplayDriverConfig& config) {
  if (!st.replay_start) return;
  if (!config.live) {
    st.replay_start.reset();
    if (config.shared) config.shared->publish(std::nullopt);
    return;
  }
  ReplayRun run(st, shared, config);
  run.run();
}

std::function<void(live::LiveThreadState&, live::LiveLinkShared&)> replay_driver_hook(ReplayDriverConfig config) {
  auto cfg = std::make_shared<ReplayDriverConfig>(std::move(config));
  return [cfg](live::LiveThreadState& st, live::LiveLinkShared& shared) { run_replay_driver(st, shared, *cfg); };
}

}  // namespace kova::replay
