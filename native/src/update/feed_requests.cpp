#include "native/src/update/feed_requests.h"

#include <algorithm>

#include <boost/json.hpp>

#include "core/diag/diag_log.h"
#include "core/json/json.h"
#include "core/live/live_command.h"

namespace kova {
namespace {

constexpr int64_t kDayMs = 86'400'000;
constexpr int64_t kPreviousDayWaitMs = 45'000;
constexpr size_t kSymbolsPerStatus = 60;

std::string params_text(const boost::json::object& o) { return json::write(boost::json::value(o)); }

boost::json::array symbol_array(std::span<const std::string> symbols) {
  boost::json::array a;
  for (const std::string& s : symbols) a.emplace_back(s);
  return a;
}

void feed_diag(const FeedRequestSources& src, std::string_view text) {
  if (src.diag)
    src.diag("day summary", text);
  else
    diag_line("day summary", text);
}

// Whether a watch without a premium floor follows the symbol.
bool covered_by_watch(const std::vector<AlertWatch>& watches, std::string_view symbol) {
  return std::any_of(watches.begin(), watches.end(), [&](const AlertWatch& w) {
    return w.min_premium <= 0 && std::find(w.symbols.begin(), w.symbols.end(), symbol) != w.symbols.end();
  });
}

LiveFeedRequest watch_request(const AlertWatch& w) {
  boost::json::object p;
  p["last"] = 0;
  p["rate"] = w.rate;
  p["symbols"] = symbol_array(w.symbols);
  if (w.min_premium > 0) p["min_premium"] = w.min_premium;
  return LiveFeedRequest{"local:alerts", 0, "tape", params_text(p)};
}

}  // namespace

LiveFeedRequest status_request(double min_premium) {
  boost::json::object p;
  p["last"] = 0;
  p["rate"] = 500;
  if (min_premium > 0) p["min_premium"] = min_premium;
  return LiveFeedRequest{"core:status", 0, "tape", params_text(p)};
}

bool previous_day_wanted(int64_t from_ms, std::optional<int64_t> day_open_ms) {
  return from_ms > 0 && from_ms % kDayMs == 0 && day_open_ms && from_ms > *day_open_ms;
}

std::vector<WantedFeed> quote_feed_requests(const std::vector<std::string>& held, FeedRequestState& state,
                                            const FeedRequestSources& src, int64_t now_ms) {
  std::vector<WantedFeed> out;
  if (!src.tape_feed_ready) return out;
  if (state.held != held) {
    state.held = held;
    if (src.held_symbols_changed) src.held_symbols_changed(state.held);
  }
  if (!src.stream) {
    out.push_back(WantedFeed{"feed#core", status_request(0)});
    return out;
  }
  std::lock_guard lock(src.stream->mu);
  live::StreamState& s = src.stream->state;
  // Tape requests. A gateway that sends the whole tape needs the one stream;
  // otherwise the wildcard goes with its floor, the watches, and the held
  // symbols no floorless watch covers.
  if (s.limits_held && !s.limits.full_tape) {
    out.push_back(WantedFeed{"feed#core", status_request(s.limits.wildcard_min_premium)});
    for (const AlertWatch& w : src.alert_watches)
      if (!w.symbols.empty()) out.push_back(WantedFeed{"feed#core", watch_request(w)});
    std::vector<std::string> rest;
    for (const std::string& h : held)
      if (!covered_by_watch(src.alert_watches, h)) rest.push_back(h);
    for (size_t i = 0; i < rest.size(); i += kSymbolsPerStatus) {
      const size_t n = std::min(kSymbolsPerStatus, rest.size() - i);
      boost::json::object p;
      p["last"] = 0;
      p["rate"] = 500;
      p["symbols"] = symbol_array(std::span<const std::string>(rest).subspan(i, n));
      out.push_back(WantedFeed{"feed#core", LiveFeedRequest{"core:status", 0, "tape", params_text(p)}});
    }
  } else {
    out.push_back(WantedFeed{"feed#core", status_request(0)});
  }
  // Today's summary while it is wanted or asked.
  using K = live::DayCatchup::Kind;
  if (s.today.kind == K::want || s.today.kind == K::asked)
    out.push_back(WantedFeed{"feed#day", LiveFeedRequest{"core:day", 0, "day", "{}"}});
  // The previous day's, once today's is applied.
  if (s.today.kind == K::applied) {
    using P = live::PrevDayCatchup::Kind;
    if (s.previous.kind == P::none || s.previous.run != s.today.run) {
      const bool wanted = previous_day_wanted(s.today.start_ms, src.tape_day_open_ms);
      s.previous = live::PrevDayCatchup{wanted ? P::wanted : P::not_needed, s.today.run};
      feed_diag(src, wanted ? "previous day: wanted (today's summary began at the gateway's roll, after the session)"
                            : "previous day: not needed");
    } else if (s.previous.kind == P::asked && now_ms - s.previous.asked_ms > kPreviousDayWaitMs) {
      s.previous = live::PrevDayCatchup{P::not_needed, s.previous.run};
      feed_diag(src, "previous day: no answer");
    }
    if (s.hello_seen && s.run == s.today.run && (s.previous.kind == P::wanted || s.previous.kind == P::asked))
      out.push_back(
          WantedFeed{"feed#day", LiveFeedRequest{"core:day-previous", 0, "day", R"({"which":"previous"})"}});
  }
  return out;
}

}  // namespace kova
