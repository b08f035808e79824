#include "core/replay/replay_state.h"

#include <chrono>
#include <cmath>
#include <mutex>

#include "core/replay/manifest.h"

namespace kova::replay {

namespace {
int64_t replay_clamp_to_i64(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
  if (v <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}
}  // namespace

void ReplayShared::publish(std::optional<ReplayState> state) {
  active_.store(state.has_value());
  std::lock_guard g(mu_);
  state_ = std::move(state);
}

std::optional<ReplayState> ReplayShared::snapshot() const {
  std::lock_guard g(mu_);
  return state_;
}

int64_t ReplayShared::tape_now_secs() const {
  if (active()) {
    if (auto s = snapshot()) {
      const int64_t p = s->position_ms;
      return p >= 0 ? p / 1000 : -((-(p + 1)) / 1000) - 1;
    }
  }
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
  return secs < 0 ? 0 : secs;
}

int64_t saturating_us(int64_t ms) {
  constexpr int64_t lim = std::numeric_limits<int64_t>::max() / 1000;
  if (ms > lim) return std::numeric_limits<int64_t>::max();
  if (ms < -lim) return std::numeric_limits<int64_t>::min();
  return ms * 1000;
}

double clamp_replay_speed(double speed) {
  if (!std::isfinite(speed)) return 1.0;
  return std::clamp(speed, 0.25, 60.0);
}

int64_t ReplayClockState::current(int64_t t) const {
  double p = position_ms;
  if (!paused && t > anchor_ms) p += static_cast<double>(t - anchor_ms) * speed;
  return replay_clamp_to_i64(p);
}

void ReplayClockState::reanchor(int64_t t) {
  position_ms = static_cast<double>(current(t));
  anchor_ms = t;
}

void ReplayClockState::set_position(int64_t position, int64_t t) {
  position_ms = static_cast<double>(position);
  anchor_ms = t;
}

void ReplayClockState::pause(bool p, int64_t t) {
  reanchor(t);
  paused = p;
}

void ReplayClockState::set_speed(double s, int64_t t) {
  reanchor(t);
  speed = clamp_replay_speed(s);
}

void limit_clock_lead(ReplayClockState& clock, bool filling, std::optional<int64_t> fed_up_to, int64_t t,
                      int64_t lead_ms) {
  if (filling || !fed_up_to) return;
  if (clock.current(t) - *fed_up_to > lead_ms) clock.set_position(*fed_up_to + lead_ms, t);
}

ReplayState initial_replay_state(const DayManifest& manifest, int64_t start_ms, double speed) {
  ReplayState s;
  s.day = manifest.day;
  s.phase = PhaseFilling{0, start_ms};
  s.speed = speed;
  s.position_ms = start_ms;
  s.first_ms = s.last_ms = start_ms;
  if (!manifest.minutes.empty())
    if (auto b = replay_bounds(manifest)) {
      s.first_ms = b->first;
      s.last_ms = b->second;
    }
  return s;
}

live::ReplayCommand replay_start_command(std::shared_ptr<const DayManifest> manifest, int64_t start_ms,
                                         double speed) {
  live::ReplayCommand c;
  c.kind = live::ReplayCommand::Kind::start;
  c.session = std::move(manifest);
  c.at_ms = start_ms;
  c.speed = speed;
  return c;
}

void start_replay(ReplayShared& shared, const std::function<void(live::LiveControl)>& send,
                  live::ReplayCommand command) {
  if (command.kind == live::ReplayCommand::Kind::start && command.session) {
    const auto* m = static_cast<const DayManifest*>(command.session.get());
    shared.publish(initial_replay_state(*m, command.at_ms, command.speed));
  }
  live::LiveControl c;
  c.kind = live::LiveControl::Kind::replay;
  c.replay = std::move(command);
  send(std::move(c));
}

}  // namespace kova::replay
