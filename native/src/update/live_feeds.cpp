#include "native/src/update/live_feeds.h"

#include <algorithm>
#include <unordered_set>

#include <boost/json.hpp>

#include "core/json/json.h"
#include "core/live/live_session.h"
#include "native/src/app/app_clock.h"
#include "core/greeks/contract_quotes.h"
#include "core/live/live_loop.h"
#include "core/tape/store.h"
#include "core/tape/tape_thread.h"
#include "core/time/market_calendar.h"
#include "core/vault/vault_open.h"
#include "native/src/live/live_runtime.h"
#include "core/diag/switches.h"
#include "core/replay/replay_state.h"
#include "native/src/update/market_px.h"
#include "native/src/update/quote_hub.h"
#include "native/src/update/services.h"

namespace kova {
namespace live_feeds_detail {

struct HolderKind {
  std::string_view holder;
  std::string_view prefix;
  char letter;
};

// The program's own holders keep subscriptions of their own; every other
// holder is a pane's tool and shares by channel and parameters.
constexpr HolderKind kOwnHolders[] = {
    {"push", "push|", 'p'},          {"feed#day", "day|", 'd'},
    {"feed#core", "core|", 'c'},     {"market#strip", "market|", 'm'},
    {"alerts#engine", "engine|", 'e'}, {"greeks#quotes", "quotes|", 'q'},
};

// The parameters as compact JSON with sorted keys; none unless an object.
std::optional<std::string> sorted_params_text(std::string_view args_json) {
  if (args_json.empty()) return std::nullopt;
  auto v = json::parse_strict(args_json);
  if (!v || !v->is_object()) return std::nullopt;
  return json::write(*v);
}

LiveSub* sub_with_id(App& app, std::string_view id) {
  for (auto& [key, sub] : app.live_subs) {
    if (sub.id == id) return &sub;
  }
  return nullptr;
}

std::optional<ToolRef> tool_of_key(const App& app, std::string_view tool_id) {
  for (const auto& [wid, window] : app.windows) {
    for (const auto& [pid, pane] : window.panes) {
      if (pane.tool && pane.tool->id() == tool_id) return pane.tool;
    }
  }
  return tool_by_id(tool_id);
}

// Frames on the "tape" channel go to holders only when the stream names its
// symbols or contracts, or asks at least the gateway's wildcard minimum.
bool frames_wanted(const LiveSub& sub, double wildcard_min_premium) {
  if (sub.ch != "tape") return true;
  boost::json::object params;
  if (sub.params) {
    if (auto v = json::parse_strict(*sub.params); v && v->is_object()) params = std::move(v->as_object());
  }
  return live::tape_sub_from_params(sub.ch, &params, wildcard_min_premium);
}

Message apply_frames_run(ToolRef tool, const std::string& path, const PaneModel& model, uint64_t revision,
                         const std::vector<std::shared_ptr<const LiveFrame>>& frames) {
  msg::FramesApplied out{std::string(tool.id()), path, revision, std::nullopt};
  try {
    out.model = tool->apply_frame(ReadRequest{path, 0}, model, frames);
  } catch (...) {
    out.model.reset();  // a failing merge keeps the old model
  }
  return out;
}

}  // namespace live_feeds_detail

std::string live_sub_key(const WantedFeed& feed, char& letter) {
  namespace d = live_feeds_detail;
  std::string base = feed.request.channel;
  base += '|';
  base += d::sorted_params_text(feed.request.args_json).value_or("{}");
  for (const d::HolderKind& k : d::kOwnHolders) {
    if (feed.holder == k.holder) {
      letter = k.letter;
      return std::string(k.prefix) + base;
    }
  }
  letter = 's';
  return base;
}

std::vector<WantedFeed> pane_live_feeds(const App& app, const ChartSources* chart_sources,
                                        DeviceLevels* device_levels) {
  std::vector<WantedFeed> out;
  for (const auto& [wid, window] : app.windows) {
    for (const auto& [pid, pane] : window.panes) {
      if (!pane.tool) continue;
      const ReadParams params{pane.symbol, &pane.params, app.lang(), nullptr, chart_sources, device_levels};
      const ToolRef tool = *pane.tool;
      for (LiveFeedRequest& r : tool->live_feeds(params, Answers{tool.id(), &app.response_cache}))
        out.push_back(WantedFeed{std::string(tool.id()), std::move(r)});
    }
  }
  return out;
}

void sync_live_subscriptions(App& app, const std::vector<WantedFeed>& wanted, const LiveCommandSend& send) {
  namespace d = live_feeds_detail;
  for (auto& [key, sub] : app.live_subs) {
    sub.holder_count = 0;
    sub.holders.clear();
  }
  std::vector<SubChange> opens;
  for (const WantedFeed& w : wanted) {
    char letter = 's';
    std::string key = live_sub_key(w, letter);
    LiveSubHolder holder{w.holder, w.request.topic, w.request.secs};
    if (auto it = app.live_subs.find(key); it != app.live_subs.end()) {
      LiveSub& sub = it->second;
      sub.holder_count += 1;
      const bool held = std::any_of(sub.holders.begin(), sub.holders.end(), [&](const LiveSubHolder& h) {
        return h.holder == holder.holder && h.topic == holder.topic;
      });
      if (!held) sub.holders.push_back(std::move(holder));
      continue;
    }
    app.live_sub_counter += 1;
    LiveSub sub;
    sub.id = std::string(1, letter) + std::to_string(app.live_sub_counter);
    sub.holders.push_back(std::move(holder));
    sub.ch = w.request.channel;
    sub.params = d::sorted_params_text(w.request.args_json);
    sub.holder_count = 1;
    opens.push_back(SubChange{SubChange::Kind::subscribe, sub.id, sub.ch, sub.params.value_or("")});
    app.live_subs.emplace(std::move(key), std::move(sub));
  }
  std::vector<SubChange> changes;
  for (auto it = app.live_subs.begin(); it != app.live_subs.end();) {
    if (it->second.holder_count == 0) {
      changes.push_back(SubChange{SubChange::Kind::unsubscribe, it->second.id, {}, {}});
      it = app.live_subs.erase(it);
    } else {
      ++it;
    }
  }
  if (!app.live_backlog.empty()) {
    std::unordered_set<ReadKey, ReadKeyHash, ReadKeyEqual> held;
    for (const auto& [key, sub] : app.live_subs) {
      for (const LiveSubHolder& h : sub.holders) held.insert(ReadKey{h.holder, h.topic});
    }
    std::erase_if(app.live_backlog, [&](const auto& entry) { return !held.contains(entry.first); });
  }
  if (opens.empty() && changes.empty()) return;
  changes.insert(changes.end(), std::make_move_iterator(opens.begin()), std::make_move_iterator(opens.end()));
  if (send) {
    LiveCommand command{LiveCommand::Kind::subscriptions, std::nullopt, std::move(changes)};
    send(command);
  }
}

std::vector<LiveSubHolder> apply_live_event(App& app, const LiveEvent& event, Instant now) {
  namespace d = live_feeds_detail;
  using K = LiveEvent::Kind;
  switch (event.kind) {
    case K::connection:
      app.live_state = event.state;
      if (event.state != 2) app.live_last_event.reset();
      return {};
    case K::hello:
      app.live_limits = LiveLimits{event.subs, event.wildcard_min_premium};
      app.live_state = 2;
      app.live_last_event = now;
      return {};
    case K::status:
      app.live_status = LiveStatus{event.feed_up, event.last_print_age_ms};
      app.live_last_event = now;
      return {};
    case K::frames:
      break;
    default:
      return {};
  }
  app.live_last_event = now;
  if (!event.frames.empty()) app.live_status.last_print_age_ms = 0;
  const LiveSub* sub = d::sub_with_id(app, event.sub_id);
  if (!sub || !d::frames_wanted(*sub, app.live_limits.wildcard_min_premium)) return {};
  const uint64_t cap = sub->ch == "tape" ? 0 : 20'000;
  for (const LiveSubHolder& h : sub->holders) {
    FrameBacklog& b = app.live_backlog[ReadKey{h.holder, h.topic}];
    b.pending_cap = cap;
    for (const auto& frame : event.frames) {
      b.recent_frames.push_back(TimedFrame{now, frame});
      b.pending_frames.push_back(frame);
    }
    trim_frame_backlog(b, now);
  }
  return sub->holders;
}

void trim_frame_backlog(FrameBacklog& b, Instant now) {
  while (!b.recent_frames.empty() &&
         (b.recent_frames.size() > 300 || now - b.recent_frames.front().at > 90'000))
    b.recent_frames.pop_front();
  const uint64_t cap = b.pending_cap == 0 ? 300 : b.pending_cap;
  if (b.pending_frames.size() > cap)
    b.pending_frames.erase(b.pending_frames.begin(),
                           b.pending_frames.begin() + static_cast<std::ptrdiff_t>(b.pending_frames.size() - cap));
}

void refill_frame_backlog(App& app, const ReadKey& key, Instant now) {
  auto it = app.live_backlog.find(key);
  if (it == app.live_backlog.end()) return;
  FrameBacklog& b = it->second;
  trim_frame_backlog(b, now);
  b.pending_frames.clear();
  for (const TimedFrame& f : b.recent_frames) b.pending_frames.push_back(f.frame);
}

Task start_frame_apply(App& app, const ReadKey& key) {
  namespace d = live_feeds_detail;
  const std::optional<ToolRef> tool = d::tool_of_key(app, key.tool_id);
  const auto entry = app.response_cache.find(key);
  const auto backlog = app.live_backlog.find(key);
  if (!tool || entry == app.response_cache.end() || !entry->second.model ||
      backlog == app.live_backlog.end())
    return no_task();
  FrameBacklog& b = backlog->second;
  if (b.busy || b.pending_frames.empty()) return no_task();
  b.busy = true;
  std::vector<std::shared_ptr<const LiveFrame>> frames(b.pending_frames.begin(), b.pending_frames.end());
  b.pending_frames.clear();
  return job_task([tool = *tool, path = key.path, model = *entry->second.model,
                   revision = entry->second.answers_count, frames = std::move(frames)] {
    return d::apply_frames_run(tool, path, model, revision, frames);
  });
}

namespace live_feeds_detail {

// 09:30 New York on the tape's day (the offset taken at that instant).
std::optional<int64_t> tape_day_open_ms(const tape::TapeStore* store) {
  if (!store) return std::nullopt;
  const int64_t day = store->day.load(std::memory_order_relaxed);
  if (day == tape::kNoDay) return std::nullopt;
  const int64_t midnight = tape::tape_day_epoch_us(day) / 1000;
  int64_t open = midnight + 34'200'000;
  open -= (ny_utc_offset(open / 1000) - ny_utc_offset(midnight / 1000)) * 1000;
  return open;
}

// The hub's sources of this pass: the live runtime's stream record and tapes,
// the day vault's state, the contract-quote asks and the owners' hooks.
QuoteHubSources hub_sources(const App& app, const std::shared_ptr<LiveRuntime>& live, const QuoteHubHooks& hooks,
                            const ReadServices& reads) {
  QuoteHubSources src;
  const bool signed_in = !app.access_token.empty() && app.notice_accepted;
  // With no runtime no vault is kept: nothing to wait for.
  bool vault_ready = true;
  if (live)
    vault::with_day_vault_state(*live->day_vault(),
                                [&](vault::DayVaultState& s) { vault_ready = s.tape_feed_ready || !s.folder; });
  src.feeds.tape_feed_ready = signed_in && vault_ready;
  if (live) {
    src.feeds.stream = &live->loop().stream;
    const std::optional<tape::TapeHandle> replay = live->replay_tape();
    src.tape_started = replay ? replay->started : live->live_tape().started;
    src.feeds.tape_day_open_ms = tape_day_open_ms(live->answer_tape().get());
    // The tape workers take a copy of the held symbols whenever they change.
    src.feeds.held_symbols_changed = [live](const std::vector<std::string>& held) {
      auto send = [&](const tape::TapeHandle& t) {
        tape::TapeMessage m = tape::TapeMessage::of(tape::TapeMessageKind::held_symbols);
        m.first = held;
        tape::tape_send(t, std::move(m));
      };
      send(live->live_tape());
      if (const std::optional<tape::TapeHandle> replay = live->replay_tape()) send(*replay);
    };
  }
  if (hooks.alert_watches) src.feeds.alert_watches = hooks.alert_watches();
  if (hooks.alert_feeds) src.alert_feeds = hooks.alert_feeds();
  if (hooks.wanted_quotes) {
    WantedContractQuotes& wanted = *hooks.wanted_quotes;
    src.now_ns = wanted.clock.monotonic_ns();
    std::lock_guard lock(wanted.mu);
    for (const auto& [ticker, at] : wanted.last_asked_ns) src.contract_asks.push_back(QuoteAsk{ticker, at});
    for (const auto& [pair, quote] : wanted.pairs) src.wanted_contracts.push_back(pair);
  } else {
    src.now_ns = system_clock().monotonic_ns();
  }
  if (hooks.chain_asks) {
    // The chain asks' clock may differ from the contract asks': bring them onto
    // this pass's instant.
    const int64_t shift = hooks.chain_asks_now_ns ? src.now_ns - hooks.chain_asks_now_ns() : 0;
    for (QuoteAsk a : hooks.chain_asks()) {
      a.asked_ns += shift;
      src.chain_asks.push_back(std::move(a));
    }
  }
  ReadServices collect;
  collect.reads_with_answers = reads.reads_with_answers;
  collect.chart_sources = reads.chart_sources;
  collect.device_levels = reads.device_levels;
  src.chart_sources = reads.chart_sources;
  src.device_levels = reads.device_levels;
  src.pane_reads = [collect](const App& a) { return collect_pane_reads(a, collect); };
  src.push.expiry_doc_count = hooks.expiry_doc_count;
  src.push.levels_path_root = hooks.levels_path_root;
  src.push.levels = hooks.levels;
  return src;
}

// The price loop's sources over the live runtime: the running tape, quotes
// on the pane clock, wake events to the application.
MarketPxSources market_px_sources(const std::weak_ptr<LiveRuntime>& weak, AppPost post,
                                  std::shared_ptr<MarketStore> market) {
  MarketPxSources px;
  px.tape = [weak]() -> std::shared_ptr<const tape::TapeStore> {
    auto live = weak.lock();
    return live ? live->answer_tape() : nullptr;
  };
  // The live side's replay record; a side already gone leaves one nobody
  // publishes into (no replay then).
  const auto live = weak.lock();
  std::shared_ptr<const replay::ReplayShared> replay =
      live ? live->replay_shared() : std::make_shared<const replay::ReplayShared>();
  auto quotes = std::make_shared<QuoteContext>();
  quotes->market = std::move(market);
  quotes->now_ms = [replay] {
    if (auto s = replay->snapshot()) return s->position_ms;
    return system_clock().wall_ms();
  };
  quotes->replay_set = [replay] { return replay->active(); };
  quotes->stream_running = [weak] {
    auto live = weak.lock();
    return live && live->connection_thread_running();
  };
  px.quotes = std::move(quotes);
  px.wake = [post = std::move(post)] { post(LiveEvent{LiveEvent::Kind::wake}); };
  px.px_log = price_log_on();
  return px;
}

}  // namespace live_feeds_detail

void install_live_feeds(Services& services, std::function<std::vector<WantedFeed>(const App&)> extra_feeds) {
  LiveCommandSend send = services.session.live_command;
  auto previous = services.reads.sync_quotes_and_live;
  std::weak_ptr<LiveRuntime> weak = services.live;
  auto state = std::make_shared<QuoteHubState>();
  auto px_started = std::make_shared<bool>(false);
  auto sync = [previous, send, extra = std::move(extra_feeds), weak, state, px_started, hooks = services.hub,
               post = services.channels.post_event(), px = services.market_px,
               reads = services.reads, market = services.market](App& app) {
    if (previous) previous(app);
    QuoteHubSources src = live_feeds_detail::hub_sources(app, weak.lock(), hooks, reads);
    src.market = market;
    std::vector<WantedFeed> wanted = quotes_hold_sync(app, app_now(), src, state.get());
    // The price loop starts with the first pass that has a live side.
    if (!*px_started && !weak.expired()) {
      px->start(live_feeds_detail::market_px_sources(weak, post, market));
      *px_started = true;
    }
    if (extra) {
      std::vector<WantedFeed> more = extra(app);
      wanted.insert(wanted.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    sync_live_subscriptions(app, wanted, send);
  };
  services.reads.sync_quotes_and_live = sync;
  services.upkeep.quote_and_live_resync = sync;
  services.answers.quote_and_live_resync = sync;
  if (!services.probes.strip_price_moving)
    services.probes.strip_price_moving = [px = services.market_px, market = services.market] {
      return strip_price_moving(*px, *market, system_clock().monotonic_ms());
    };
  services.upkeep.apply_live_event = [](App& app, const LiveEvent& e) { apply_live_event(app, e, app_now()); };
  services.upkeep.start_frame_applies = [](App& app, const LiveEvent& e) -> Task {
    std::vector<LiveSubHolder> holders;
    for (const auto& [key, sub] : app.live_subs) {
      if (sub.id == e.sub_id) holders = sub.holders;
    }
    std::vector<Task> jobs;
    for (const LiveSubHolder& h : holders) jobs.push_back(start_frame_apply(app, ReadKey{h.holder, h.topic}));
    return batch(std::move(jobs));
  };
  services.answers.refill_backlog = [](App& app, const ReadKey& key) { refill_frame_backlog(app, key, app_now()); };
  services.answers.start_frame_apply = [](App& app, const ReadKey& key) { return start_frame_apply(app, key); };
}

}  // namespace kova
