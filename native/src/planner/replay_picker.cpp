#include "native/src/planner/replay_picker.h"
#include "native/src/planner/replay_picker_view.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include "core/time/date_text.h"
#include "core/time/market_calendar.h"
#include "native/src/app/app_clock.h"

namespace kova {
namespace replay_picker_detail {

bool playing(const ReplayHooks& h) { return h.replay_playing && h.replay_playing(); }

bool is_open(const ReplayPicker& p) { return p.state != ReplayPicker::State::closed; }

const std::vector<RecordedSession>* list_of(const ReplayPicker& p) {
  return std::get_if<std::vector<RecordedSession>>(&p.sessions);
}

template <class T>
std::optional<T> number(std::string_view s) {
  T v{};
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace replay_picker_detail

std::optional<int64_t> ny_midnight_of_day(std::string_view day) {
  const std::optional<int64_t> d = parse_date_epoch_day(day);
  if (!d) return std::nullopt;
  const int64_t s = *d * 86'400;
  const int64_t hours = ny_utc_offset(s + 18'000) == -18'000 ? 5 : 4;
  return (s + hours * 3600) * 1000;
}

std::optional<std::pair<int64_t, int64_t>> session_minute_span(const RecordedSession& s) {
  if (!ny_midnight_of_day(s.day)) return std::nullopt;
  return ny_minute_span(s.day, s.first_ms, s.last_ms);
}

Task replay_update(App& app, ReplayPicker& p, ReplayMsg message, const ReplayHooks& h) {
  using namespace replay_picker_detail;
  return std::visit(
      [&](auto& m) -> Task {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, ReplayMsg::Open>) {
          app.palette.reset();
          app.desk_menu.reset();
          app.chooser.reset();
          if (!is_open(p)) {
            p.index = 0;
            p.minute = 569;
            p.speed = 5;
          }
          p.state = ReplayPicker::State::open;
          p.sessions = ReplayPicker::Loading{};
          if (playing(h) || app.access_token.empty() || !h.list_recorded_minutes) return no_task();
          return job_task(
              [token = app.access_token, list = h.list_recorded_minutes]() -> Message {
                std::variant<std::vector<RecordedSession>, std::string> out =
                    std::string("The recorded sessions could not be listed.");
                try {
                  Result<std::vector<RecordedSession>> r = list(token);
                  if (r) {
                    out = std::move(*r);
                  } else {
                    out = std::move(r.error().text);
                  }
                } catch (...) {
                }
                return msg::Replay{"loaded", "",
                                   std::make_shared<const RecordedSessionsListing>(
                                       RecordedSessionsListing{std::move(out)})};
              });
        } else if constexpr (std::is_same_v<M, ReplayMsg::Close>) {
          p.state = ReplayPicker::State::closed;
          p.sessions = ReplayPicker::Loading{};
        } else if constexpr (std::is_same_v<M, ReplayMsg::SessionsLoaded>) {
          if (!is_open(p)) return no_task();
          if (auto* text = std::get_if<std::string>(&m.result)) {
            p.sessions = std::move(*text);
            return no_task();
          }
          std::vector<RecordedSession> list =
              std::move(std::get<std::vector<RecordedSession>>(m.result));
          uint64_t index = 0;
          if (app.replay_chosen) {
            index = list.empty() ? 0 : std::min<uint64_t>(p.index, list.size() - 1);
          } else {
            for (uint64_t i = 0; i < list.size(); ++i) {
              const std::optional<int64_t> midnight = ny_midnight_of_day(list[i].day);
              if (midnight && list[i].last_ms >= *midnight + 57'600'000) {
                index = i;
                break;
              }
            }
          }
          p.index = index;
          if (index < list.size()) {
            if (auto span = session_minute_span(list[index]))
              p.minute = std::clamp(p.minute, static_cast<double>(span->first),
                                    static_cast<double>(span->second));
          }
          p.sessions = std::move(list);
        } else if constexpr (std::is_same_v<M, ReplayMsg::SelectSession>) {
          app.replay_chosen = true;
          if (!is_open(p)) return no_task();
          p.index = m.index;
          if (const auto* list = list_of(p); list && m.index < list->size()) {
            if (auto span = session_minute_span((*list)[m.index]))
              p.minute =
                  static_cast<double>(std::min(std::max<int64_t>(span->first, 569), span->second));
          }
        } else if constexpr (std::is_same_v<M, ReplayMsg::SetMinute>) {
          if (is_open(p)) p.minute = m.minute;
        } else if constexpr (std::is_same_v<M, ReplayMsg::SetSpeed>) {
          if (!is_open(p)) return no_task();
          p.speed = m.speed;
          if (playing(h) && h.replay_control) h.replay_control(1, m.speed);
        } else if constexpr (std::is_same_v<M, ReplayMsg::Start>) {
          const auto* list = list_of(p);
          if (!is_open(p) || !list || p.index >= list->size()) return no_task();
          const RecordedSession& s = (*list)[p.index];
          const auto span = session_minute_span(s);
          const auto midnight = ny_midnight_of_day(s.day);
          if (!span || !midnight) return no_task();
          const double minute = std::round(std::clamp(p.minute, static_cast<double>(span->first),
                                                      static_cast<double>(span->second)));
          if (h.replay_start)
            h.replay_start(*midnight + static_cast<int64_t>(minute) * 60'000, p.speed, s);
          const Instant now = app_now();
          app.tick_deadline.last = now;
          app.tick_deadline.next = now + 900;
          if (h.quotes_and_live) h.quotes_and_live(app);
          return plan_reads_task();
        } else if constexpr (std::is_same_v<M, ReplayMsg::Pause>) {
          if (h.replay_control) h.replay_control(2, m.paused ? 1 : 0);
        } else if constexpr (std::is_same_v<M, ReplayMsg::Step>) {
          if (auto st = h.replay_state ? h.replay_state() : std::nullopt; st && h.replay_control)
            h.replay_control(3, static_cast<double>(st->first + m.minutes * 60'000));
        } else if constexpr (std::is_same_v<M, ReplayMsg::TypeMinute>) {
          if (!is_open(p)) return no_task();
          p.state = ReplayPicker::State::typed;
          p.typed_minute = m.minute;
        } else if constexpr (std::is_same_v<M, ReplayMsg::TakeTypedMinute>) {
          auto st = h.replay_state ? h.replay_state() : std::nullopt;
          if (!is_open(p) || !st) return no_task();
          const bool typed = p.state == ReplayPicker::State::typed;
          p.state = ReplayPicker::State::open;
          const auto midnight = ny_midnight_of_day(st->second);
          if (typed && midnight && h.replay_control)
            h.replay_control(
                3, static_cast<double>(
                       *midnight + static_cast<int64_t>(std::llround(p.typed_minute)) * 60'000));
        } else if constexpr (std::is_same_v<M, ReplayMsg::Stop>) {
          if (h.replay_control) h.replay_control(4, 0);
          p.state = ReplayPicker::State::closed;
          p.sessions = ReplayPicker::Loading{};
        }
        return no_task();
      },
      message.kind);
}

std::optional<ReplayMsg> replay_msg_from(const msg::Replay& m) {
  using namespace replay_picker_detail;
  const std::string& v = m.verb;
  const std::string_view a = m.argument;
  if (v == "open") return ReplayMsg{ReplayMsg::Open{}};
  if (v == "close") return ReplayMsg{ReplayMsg::Close{}};
  if (v == "start") return ReplayMsg{ReplayMsg::Start{}};
  if (v == "take") return ReplayMsg{ReplayMsg::TakeTypedMinute{}};
  if (v == "stop") return ReplayMsg{ReplayMsg::Stop{}};
  if (v == "select") {
    if (auto i = number<uint64_t>(a)) return ReplayMsg{ReplayMsg::SelectSession{*i}};
  } else if (v == "minute" || v == "speed" || v == "type") {
    auto d = number<double>(a);
    if (!d || !std::isfinite(*d)) return std::nullopt;
    if (v == "minute") return ReplayMsg{ReplayMsg::SetMinute{*d}};
    if (v == "speed") return ReplayMsg{ReplayMsg::SetSpeed{*d}};
    return ReplayMsg{ReplayMsg::TypeMinute{*d}};
  } else if (v == "pause") {
    if (a == "0" || a == "1") return ReplayMsg{ReplayMsg::Pause{a == "1"}};
  } else if (v == "step") {
    if (auto n = number<int64_t>(a)) return ReplayMsg{ReplayMsg::Step{*n}};
  } else if (v == "loaded") {
    if (!m.listing) return std::nullopt;
    return ReplayMsg{ReplayMsg::SessionsLoaded{m.listing->result}};
  }
  return std::nullopt;
}

Task handle_replay_message(App& app, const msg::Replay& m, const ReplayHooks& hooks) {
  std::optional<ReplayMsg> r = replay_msg_from(m);
  if (!r) return no_task();
  return replay_update(app, app.replay_picker, std::move(*r), hooks);
}

}  // namespace kova
