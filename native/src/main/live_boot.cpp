#include "native/src/main/live_boot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "native/src/start/diag_bridge.h"
#include "core/chain/chain_status.h"
#include "core/greeks/board_tape.h"
#include "core/greeks/contract_quotes.h"
#include "core/greeks/greeks_board.h"
#include "core/chain/chain_store.h"
#include "core/levels/device_levels.h"
#include "core/live/live_loop.h"
#include "core/local/feed_housekeeping.h"
#include "core/local/local_answer.h"
#include "core/market/data_envelope.h"
#include "core/market/pane_clock.h"
#include "core/market/quote_badges.h"
#include "core/pulse/pulse_answer.h"
#include "core/replay/replay_state.h"
#include "core/tape/store.h"
#include "core/tapeq/feed_status.h"
#include "core/vault/key_file.h"
#include "native/src/alerts/alert_state.h"
#include "native/src/charts/chart_sources.h"
#include "native/src/client/http.h"
#include "native/src/edge/edge_scan.h"
#include "native/src/client/platform_client.h"
#include "native/src/main/shell_bridge_live.h"
#include "native/src/main/subscription.h"
#include "native/src/market/quote_resolve.h"
#include "native/src/push/core_path.h"
#include "native/src/push/device_levels_push.h"
#include "native/src/push/push_sink.h"
#include "core/time/int_math.h"
#include "native/src/market/market_feed.h"
#include "native/src/update/alert_watch_feeds.h"
#include "core/levels/device_levels_state.h"
#include "native/src/update/market_px.h"
#include "native/src/update/push_plan.h"
#include "native/src/push/push_store.h"

namespace kova {

ModelOrError local_answer_model(const local::LocalAnswerer& answerer, std::string_view path) {
  local::LocalAnswer a = answerer.answer(path);
  if (a.ok()) return PaneModel::erased(std::move(a.model), a.type);
  if (a.error.empty()) return read_error(std::string(local::kUnknownRequest));
  return read_error(std::move(a.error));
}

ModelOrError device_levels_model(DeviceLevels& levels, std::string_view path) {
  DeviceLevelsAnswer a = levels.answer_device_levels(path);
  if (!a) return read_error(std::move(a.error()));
  return PaneModel::of<LevelsAnswer>(std::move(*a));
}

replay::FetchBytes platform_fetch_bytes(std::string access_token) {
  return [token = std::move(access_token)](std::string_view path,
                                           uint64_t limit) -> tl::expected<std::string, replay::FetchFailure> {
    auto r = client::platform_get_bytes(token, path, limit);
    if (!r) return tl::unexpected(replay::FetchFailure{r.error().status, std::move(r.error().text)});
    return std::move(*r);
  };
}

Result<std::vector<RecordedSession>> recorded_sessions(const replay::FetchBytes& fetch, Clock& clock) {
  auto days = replay::list_recorded_minutes(fetch, clock);
  if (!days) {
    if (days.error() == "401") return fail("the session was not accepted", ErrorKind::auth);
    return fail(days.error(), ErrorKind::network);
  }
  std::vector<RecordedSession> out;
  out.reserve(days->size());
  for (replay::RecordedDay& d : *days) {
    RecordedSession s;
    s.day = d.manifest ? d.manifest->day : std::string();
    s.first_ms = d.start_ms;
    s.last_ms = d.end_ms;
    s.rows = d.rows;
    s.manifest = std::move(d.manifest);
    out.push_back(std::move(s));
  }
  return out;
}

namespace {

// The running tape's store (the replay tape's while one plays), or null.
std::shared_ptr<const tape::TapeStore> running_tape_of(const std::weak_ptr<LiveRuntime>& weak) {
  auto live = weak.lock();
  return live ? live->answer_tape() : nullptr;
}

// The resolved quote as the board and its note read it, and back.
BoardQuote board_quote_of(const SymbolQuote& q) {
  return BoardQuote{q.price, q.time, q.state, q.delayed, q.source};
}
SymbolQuote symbol_quote_of(const BoardQuote& b) {
  SymbolQuote q;
  q.price = b.price;
  q.time = b.time_ms;
  q.state = b.state;
  q.delayed = b.delayed;
  q.source = b.source;
  return q;
}

// The chart panes' readings: the pane clock over the replay position, the
// live stream's last message and the running tape's newest print; the held
// tape's day; the resolved quotes and the market price loop's tick ring.
ChartSources live_chart_sources(const std::weak_ptr<LiveRuntime>& weak, Clock* clock,
                                const std::shared_ptr<QuoteContext>& quotes, std::shared_ptr<MarketPx> px,
                                std::shared_ptr<const replay::ReplayShared> replay,
                                std::shared_ptr<const GreeksBoardContext> greeks) {
  const auto replay_position = [replay = std::move(replay)]() -> std::optional<int64_t> {
    auto s = replay->snapshot();
    if (!s) return std::nullopt;
    return s->position_ms;
  };
  // A message from the stream within the last 5 s.
  const auto stream_recent = [weak, clock] {
    auto live = weak.lock();
    if (!live) return false;
    const int64_t last = live->loop().figures.last_message_ms.load(std::memory_order_relaxed);
    return last > 0 && clock->wall_ms() - last <= 5'000;
  };
  PaneClockSources pane_clock;
  pane_clock.replay_position_ms = replay_position;
  pane_clock.live_stream_recent = stream_recent;
  pane_clock.tape_day = [weak]() -> std::optional<int64_t> {
    auto store = running_tape_of(weak);
    if (!store) return std::nullopt;
    const int64_t day = store->day.load();
    if (day == tape::kNoDay) return std::nullopt;
    return day;
  };
  pane_clock.tape_newest_print_us = [weak]() -> int64_t {
    auto store = running_tape_of(weak);
    return store ? store->newest_us.load() : 0;
  };

  ChartSources cs;
  // The sources stay installed after the runtime ends, and the clock it was
  // given may be gone with it: the system clock answers then.
  cs.now_ms = [pane_clock, clock, weak] {
    return pane_now_ms(pane_clock, weak.expired() ? system_clock() : *clock);
  };
  cs.replay_position_ms = replay_position;
  cs.live_stream_recent = stream_recent;
  // The replay tape's newest time is the replay position while one plays.
  cs.held_tape_day = [weak, replay_position]() -> std::optional<HeldTapeDay> {
    auto store = running_tape_of(weak);
    if (!store) return std::nullopt;
    const int64_t day = store->day.load();
    if (day == tape::kNoDay) return std::nullopt;
    const std::optional<int64_t> position = replay_position();
    return HeldTapeDay{day,
                       position ? *position : time_math::floor_div(store->newest_us.load(), 1000)};
  };
  cs.quote = [quotes](std::string_view symbol) { return resolve_symbol_quote(symbol, *quotes); };
  cs.market_prices = [px = std::move(px)](std::string_view canonical) {
    MarketPrices out;
    for (const auto& [t_ms, price] : market_price_get(*px, canonical))
      out.points.push_back({t_ms, price});
    return out;
  };
  cs.price_provenance = [greeks = std::move(greeks)](std::string_view ticker) {
    return greeks ? greeks->store.status.price_provenance(ticker) : PriceProvenance{};
  };
  // Pane alerts join the runtime's ring while it runs.
  cs.post_alert = [weak](alerts::WorkspaceAlert alert) {
    if (auto live = weak.lock()) alerts::push_workspace_alert(live->alerts(), std::move(alert));
  };
  return cs;
}

// The "core:" reads' revision stamps and the greeks board's neighbours over
// the running tape, the chain store, the chain book and the market store.
void install_core_read_sources(Services& services, const std::weak_ptr<LiveRuntime>& weak, Clock* clock,
                               const std::shared_ptr<const replay::ReplayShared>& replay,
                               const std::shared_ptr<const ChainBook>& book) {
  LocalRevisionSources rs;
  rs.tape_revision = [weak]() -> std::optional<uint64_t> {
    auto store = running_tape_of(weak);
    if (!store) return std::nullopt;
    return store->revision.load();
  };
  rs.ticker_revision = [weak](std::string_view symbol) -> std::optional<uint64_t> {
    auto store = running_tape_of(weak);
    if (!store) return std::nullopt;
    auto entry = tape::tape_ticker_entry(*store, symbol);
    if (!entry) return std::nullopt;
    return entry->revision.load();
  };
  rs.quote_updates = [book] { return book->wanted_quote_updates.load(); };
  rs.chain_numbers = [greeks = services.greeks](std::string_view symbol) {
    return chain_status_numbers(greeks->store.status, symbol);
  };
  rs.now_secs = [clock] {
    const int64_t ms = clock->wall_ms();
    return ms >= 0 ? ms / 1000 : 0;
  };
  services.reads.local_revisions = std::move(rs);

  auto quotes = std::make_shared<QuoteContext>();
  quotes->market = services.market;
  quotes->wall = clock;
  quotes->now_ms = [clock, replay] {
    if (auto s = replay->snapshot()) return s->position_ms;
    return clock->wall_ms();
  };
  quotes->replay_set = [replay] { return replay->active(); };
  quotes->stream_running = [weak] {
    auto live = weak.lock();
    return live && live->connection_thread_running();
  };
  GreeksBoardSources gs;
  gs.tape = [weak]() -> std::shared_ptr<const BoardTape> { return board_tape_over(running_tape_of(weak), tapeq_board_queries()); };
  gs.replay_active = [replay] { return replay->active(); };
  gs.replay_position_ms = [replay]() -> std::optional<int64_t> {
    auto s = replay->snapshot();
    if (!s) return std::nullopt;
    return s->position_ms;
  };
  gs.resolve_symbol_quote = [quotes](std::string_view symbol) -> std::optional<BoardQuote> {
    auto q = resolve_symbol_quote(symbol, *quotes);
    if (!q) return std::nullopt;
    return board_quote_of(*q);
  };
  gs.price_source_note = [quotes](const BoardQuote& b, bool arabic) -> std::optional<std::string> {
    return price_source_note(symbol_quote_of(b), quotes->now_ms(), arabic);
  };
  // Filled before any reader runs: the greeks kind answers and the
  // greeks-tick worker start after the boot.
  services.greeks->sources = std::move(gs);

  // Device levels: the push store's documents, the resolved quotes, the
  // link's full-tape switch, quiet while a frame arrived in the last 6 s.
  DeviceLevelsHooks dh;
  dh.quote = [quotes](std::string_view symbol) -> std::optional<DeviceQuote> {
    auto q = resolve_symbol_quote(symbol, *quotes);
    if (!q) return std::nullopt;
    return DeviceQuote{q->price, q->time, q->state, q->delayed, 0, q->close_date};
  };
  dh.now_ms = quotes->now_ms;
  dh.monotonic_ms = [clock] { return clock->monotonic_ms(); };
  dh.switch_on = [weak] {
    auto live = weak.lock();
    return live && live->loop().figures.full_tape.load(std::memory_order_relaxed);
  };
  dh.replay_running = [replay] { return replay->active(); };
  dh.live_stream_recent = [weak, clock] {
    auto live = weak.lock();
    if (!live) return false;
    const int64_t last = live->loop().figures.last_message_ms.load(std::memory_order_relaxed);
    return last > 0 && clock->wall_ms() - last < 6000;
  };
  dh.chains = &services.greeks->store;
  DeviceLevelsSources dls = push_device_levels_sources(std::move(dh));
  // The wants, the group symbols and the selection live in the quote hub's
  // device-levels record.
  dls.store = services.hub.levels;
  const auto levels = std::make_shared<DeviceLevels>(std::move(dls));
  services.reads.device_levels = levels;
  services.reads.answer_device_levels = [levels](std::string_view path) { return device_levels_model(*levels, path); };
  services.reads.local_levels_revision = [levels](std::string_view path) {
    return levels->local_levels_inputs_revision(path);
  };
  // The push plan's levels hooks: the chain documents a root's levels use,
  // and a levels read's root.
  services.hub.expiry_doc_count = device_levels_doc_count(levels);
  services.hub.levels_path_root = device_levels_path_root;

  // The pulse report takes a quote only when its source note can name it.
  pulse::PulseSources ps;
  ps.quote = [quotes](std::string_view root) -> std::optional<pulse::PulseQuote> {
    auto q = resolve_symbol_quote(root, *quotes);
    if (!q) return std::nullopt;
    return pulse::PulseQuote{q->price, q->state, quote_gives_note(*q)};
  };
  pulse::register_pulse_kind(*services.local_answers, std::move(ps));

  services.reads.chart_sources = std::make_shared<const ChartSources>(
      live_chart_sources(weak, clock, quotes, services.market_px, replay, services.greeks));

  // Easing strike lanes keep the window redrawing through the loop's 33 ms
  // repaint while their deadline is ahead.
  auto deadline = std::make_shared<AnimationDeadline>(system_clock());
  services.probes.animating = [deadline] { return deadline->animating(); };
  services.animation = deadline;
}

}  // namespace

std::optional<live::ReplayCommand> replay_command_of(int kind, double value) {
  using K = live::ReplayCommand::Kind;
  live::ReplayCommand c;
  switch (kind) {
    case 1:
      c.kind = K::speed;
      c.speed = value;
      return c;
    case 2:
      c.kind = K::pause;
      c.pause = value != 0;
      return c;
    case 3:
      if (!std::isfinite(value)) return std::nullopt;
      c.kind = K::seek;
      c.at_ms = static_cast<int64_t>(std::clamp(value, -9.0e15, 9.0e15));
      return c;
    case 4:
      c.kind = K::stop;
      return c;
    default:
      return std::nullopt;
  }
}

std::shared_ptr<LiveRuntime> boot_live(Services& services, LiveBootOptions o) {
  const client::SettingLookup settings = o.settings ? o.settings : client::environment_settings();
  Clock* clock = o.clock ? o.clock : &system_clock();
  LiveRuntimeOptions ro;
  auto gateway = gateway_url_setting(settings(kGatewayUrlSetting));
  if (gateway) {
    ro.gateway = std::move(*gateway);
  } else {
    startup::log_line("the live gateway setting is ignored (" + gateway.error().text + "): no live stream");
  }
  ro.ca_file = client::http_ca_file();
  ro.clock = clock;
  if (!o.events) ro.events_owned = app_event_sink(services.channels.post_event());
  ro.events = o.events ? o.events : ro.events_owned.get();
  ro.frames = o.frames ? std::move(o.frames) : services.channels.post_event();
  // The market channel's records and minute bars go to the market store.
  ro.market_rows = [market = services.market](const boost::json::array& rows, const boost::json::object& message) {
    return market_rows_into_store(*market, rows, message);
  };
  ro.push = std::make_shared<PushStoreSink>([clock] { return clock->monotonic_ms(); });
  // The greeks boards over the chain store; the chain book's quotes reach
  // them through the context's mailbox.
  // The wants are the boot's; a live side booted alone takes the context's own.
  services.greeks = make_greeks_board_context(chain_store(), services.chain_wants);
  services.chain_wants = services.greeks->wants;
  ro.chain_quotes = greeks_board_mailbox(services.greeks);
  // The contracts the trading panes ask quotes for: the chain book fills
  // them, the quote hub subscribes them, the "tquotes" kind answers them.
  const auto wanted_quotes = std::make_shared<WantedContractQuotes>(system_clock());
  ro.wanted_quotes = wanted_quotes;
  services.hub.wanted_quotes = wanted_quotes;
  const std::function<replay::FetchBytes(const std::string&)> ro_fetch =
      o.fetch_for_token ? std::move(o.fetch_for_token) : platform_fetch_bytes;
  ro.fetch_for_token = ro_fetch;
  ro.message_loop = std::move(o.message_loop);
  ro.connect = std::move(o.connect);
  std::shared_ptr<LiveRuntime> rt = LiveRuntime::start(std::move(ro));
  services.live = rt;

  // The alert engine evaluates the live tape's prints under the rules held.
  services.alerts->with([&](AlertState& s) {
    s.feed = std::shared_ptr<alerts::AlertFeed>(rt, &rt->alerts());
    rebuild_detectors(s);
  });
  // The quote hub asks the stream for the watch set's subscriptions.
  install_alert_watch_hooks(services.hub, rt);

  // The device answerer reads the running tape.
  local::LocalAnswerer& answerer = *services.local_answers;
  local::register_builtin_tape_kinds(answerer);
  register_greeks_kinds(answerer, services.greeks, wanted_quotes);
  std::weak_ptr<LiveRuntime> weak = rt;
  const std::shared_ptr<const replay::ReplayShared> replay = rt->replay_shared();
  // The feed status: the link's figures under the stream-state lock, the
  // underlyings the core feed is asked for, and the running tape.
  tapeq::register_feed_status_kind(
      answerer, [weak, replay]() -> tapeq::FeedLiveFigures {
        auto live = weak.lock();
        if (!live) return {};
        live::StreamStateRecord& record = live->loop().stream;
        std::lock_guard lock(record.mu);
        std::vector<std::string> wanted;
        for (const auto& [id, stream] : record.state.core_streams)
          for (const std::string& symbol : stream.symbols)
            if (std::find(wanted.begin(), wanted.end(), symbol) == wanted.end()) wanted.push_back(symbol);
        return tapeq::feed_live_figures(record.state, std::move(wanted), replay->active());
      },
      [weak, replay]() -> tape::TapeHandle {
        auto live = weak.lock();
        if (!live) return {};
        if (replay->tape_selected.load())
          if (auto replay_tape = live->replay_tape()) return *replay_tape;
        return live->live_tape();
      });
  // The edge scan evaluates on the running tape unless the gateway sent a
  // replay clock within the last 5 s.
  EdgeScanSources edge;
  edge.version = [] { return push_doc_version("push:/edge/inputs"); };
  edge.document = [] { return push_doc_get("push:/edge/inputs"); };
  edge.now_ms = [clock] { return clock->wall_ms(); };
  edge.tape = [weak, clock]() -> std::shared_ptr<const tape::TapeStore> {
    auto live = weak.lock();
    if (!live) return nullptr;
    {
      const live::LiveClockRecord& rc = live->loop().replay_clock;
      std::lock_guard lock(rc.mu);
      if (rc.clock && clock->monotonic_ms() - rc.arrived_mono_ms < 5'000) return nullptr;
    }
    return live->answer_tape();
  };
  register_edge_scan_kind(answerer, std::move(edge));
  answerer.set_tape_source([weak]() -> std::shared_ptr<const tape::TapeStore> {
    auto live = weak.lock();
    return live ? live->answer_tape() : nullptr;
  });
  services.reads.answer_local_request = [answers = services.local_answers](std::string_view path) {
    return local_answer_model(*answers, path);
  };
  services.reads.local_request_refresh_ms = [](std::string_view path) {
    return static_cast<uint64_t>(std::max<int64_t>(0, local::local_request_refresh_ms(path)));
  };
  services.reads.parse_data_envelope = [](std::string_view path, const boost::json::value& answer) {
    parse_data_envelope(path, answer);
  };
  install_core_read_sources(services, weak, clock, replay, rt->chain_book());
  services.chrome_live = chrome_live_filler(weak, clock, services.reads.chart_sources);
  // The 5 s tick: the allocator's trim at most once a minute, then the
  // memory line when KOVA_TERMINAL_MEM_LOG names a file.
  services.upkeep.memory_log = [clock, alerts = services.alerts](const App&) {
    local::schedule_memory_trim(*clock);
    local::log_memory_stats({{"alerts_log", alert_log_size(*alerts)}}, *clock);
  };
  // The alert engine's windows and passed quiet times are trimmed on the tick.
  services.upkeep.prune_and_agents_upkeep = [clock, alerts = services.alerts,
                                              before = services.upkeep.prune_and_agents_upkeep](App& app) {
    alerts_housekeeping(*alerts, clock->monotonic_ms());
    if (before) before(app);
  };

  // Each planner run: the tape's notification period follows the panes, an
  // unanswered or due day-summary ask moves on, and the day vault opens on
  // the live tape once the member is known.
  std::shared_ptr<vault::KeyProtector> protector = o.protector;
  const std::filesystem::path root = o.vault_root;
  auto previous_sync = services.reads.sync_quotes_and_live;
  services.reads.sync_quotes_and_live = [weak, root, protector, previous_sync](App& app) {
    if (previous_sync) previous_sync(app);
    auto live = weak.lock();
    if (!live) return;
    // The live tape tells of new prints as often as the quickest device read asks.
    live->set_tape_read_period_ms(static_cast<int64_t>(std::min<uint64_t>(app.device_tick_ms, INT64_MAX)));
    live->day_catchup_tick();
    if (root.empty() || app.access_token.empty()) return;
    live->open_vault_for(app.member_email, root, protector ? protector : vault::user_key_protector());
  };

  // The session's token goes to the live stream; a change of member resets
  // the tapes (the new member's vault opens at the next planner run).
  services.session.live_command = [weak](const LiveCommand& c) {
    if (auto live = weak.lock()) live->command(c);
  };
  auto previous_reset = services.session.reset_live_stream;
  services.session.reset_live_stream = [weak, previous_reset] {
    if (previous_reset) previous_reset();
    if (auto live = weak.lock()) live->member_changed();
  };

  // The replay picker: recorded days from the platform, played by the
  // connection thread's replay driver; the published replay state tells
  // whether one plays and where.
  services.replay.list_recorded_minutes = [clock, fetch = ro_fetch](const std::string& token) {
    return recorded_sessions(fetch(token), *clock);
  };
  services.replay.replay_playing = [replay] { return replay->active(); };
  services.replay.replay_start = [weak](int64_t start_ms, double speed, const RecordedSession& s) {
    auto live = weak.lock();
    if (live && s.manifest) live->replay(replay::replay_start_command(s.manifest, start_ms, speed));
  };
  services.replay.replay_control = [weak](int kind, double value) {
    auto live = weak.lock();
    if (!live) return;
    if (auto c = replay_command_of(kind, value)) live->replay(*c);
  };
  services.replay.replay_state = [replay]() -> std::optional<std::pair<int64_t, std::string>> {
    auto s = replay->snapshot();
    if (!s) return std::nullopt;
    return std::make_pair(s->position_ms, s->day);
  };
  return rt;
}

}  // namespace kova
