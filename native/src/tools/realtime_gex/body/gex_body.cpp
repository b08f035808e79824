#include "native/src/tools/realtime_gex/body/gex_body.h"

#include <algorithm>
#include <cmath>

#include "core/family/level_source.h"
#include "core/family/price_check.h"
#include "core/follow/follows.h"
#include "core/greeks/greeks_board.h"
#include "core/greeks/strike_flow.h"
#include "core/tapeq/prints.h"
#include "core/text/number_text.h"
#include "core/text/outside_text.h"
#include "core/ticker/canonical_ticker.h"
#include "native/src/charts/chart_sources.h"
#include "native/src/charts/level_lines.h"
#include "native/src/charts/price_relation.h"
#include "native/src/charts/reference_note.h"
#include "native/src/shell/pane_view_kit.h"
#include "native/src/tools/realtime_gex/body/gex_candles.h"
#include "native/src/tools/realtime_gex/body/gex_stores.h"
#include "native/src/tools/realtime_gex/cards/big_flow.h"
#include "native/src/tools/realtime_gex/cards/chart_controls.h"
#include "native/src/tools/realtime_gex/cards/followed_traders.h"
#include "native/src/tools/realtime_gex/cards/side_cards.h"
#include "native/src/tools/realtime_gex/cards/top_cards.h"
#include "native/src/tools/realtime_gex/chart/chart_canvas.h"
#include "native/src/tools/realtime_gex/lanes/build_lanes.h"
#include "native/src/tools/realtime_gex/model/gex_chain.h"
#include "native/src/tools/realtime_gex/model/lane_cards.h"
#include "native/src/tools/realtime_gex/panels/events_overlay.h"
#include "native/src/tools/realtime_gex/panels/followed_trades.h"
#include "native/src/tools/realtime_gex/panels/net_drift_card.h"
#include "native/src/tools/realtime_gex/reads/gex_reads.h"
#include "native/src/tools/realtime_gex/reads/gex_toolbars.h"
#include "native/src/tools/realtime_gex/settings/gex_settings.h"

namespace kova::tools::realtime_gex {

namespace {

constexpr ui::Color kBodyTeal = ui::Color::rgb8(77, 208, 196);
constexpr ui::Color kBodyAmber = ui::Color::rgb8(255, 183, 77);
constexpr ui::Color kBodyGrey = ui::Color::rgb8(149, 152, 161);

// Absent counts as on.
bool body_on(const PaneParams* params, std::string_view key) {
  if (!params) return true;
  const auto it = params->find(std::string(key));
  return it == params->end() || it->second == "on";
}

TopCardEvent top_card_event(const GexLayerEvent& e) {
  TopCardEvent t;
  t.kind = uint8_t(e.kind);
  t.impact = e.impact;
  t.ts_ms = e.ts_ms;
  t.title = e.title;
  t.risk = e.risk;
  for (const auto& [name, dir] : e.assets) t.assets.emplace_back(name, dir > 0 ? uint8_t(1) : uint8_t(255));
  t.colour = e.color;
  return t;
}

TopCardGauge top_card_gauge(const NewsRiskGauge& g) {
  TopCardGauge t;
  t.state = g.state == NewsRiskGauge::State::Reading ? 1 : g.state == NewsRiskGauge::State::Text ? 0 : 2;
  t.reading = g.reading;
  t.text = g.label;
  t.colour = g.color;
  t.climate = g.climate;
  t.theoretical = g.reference;
  t.next_title = g.next_title;
  t.next_ms = g.next_ms;
  return t;
}

ToolElement news_heat_element(const std::vector<GexLayerEvent>& events, std::string_view tapespeed, int64_t now_ms,
                              ui::AnimationDeadline* animation) {
  NewsHeatStrip strip;
  strip.speed = news_heat_speed(tapespeed);
  strip.animation = animation;
  for (const GexLayerEvent& e : events)
    strip.items.push_back({ellipsize_chars(e.title, 60), e.color, e.kind == LayerKind::Statement, e.ts_ms < now_ms});
  return ui::Canvas<PaneMsg, NewsHeatStrip>(std::move(strip)).width(ui::Length::fill()).height(ui::Length::fixed(22));
}

std::optional<std::string> follow_note_text(const ViewCtx& ctx) {
  const WriteState* w = ctx.ui ? ctx.ui->write("follow") : nullptr;
  if (!w) return std::nullopt;
  const bool ar = ctx.lang == Lang::ar;
  if (std::holds_alternative<WritePending>(*w)) return std::string(ar ? "جارٍ الإرسال…" : "Sending…");
  if (const Error* e = std::get_if<Error>(w)) return clean_outside_text(e->in(ar));
  return std::string(ar ? "تم." : "Done.");
}

const GexStableChain* held_stable_chain(const ViewCtx& ctx) {
  return ready_answer<GexStableChain>(ctx, gex_stable_chain_read(ctx.read_params()).path);
}

}  // namespace

std::optional<std::string> gex_reference_label(std::string_view basis, std::optional<double> last_close,
                                               double price) {
  if (basis == "estimate") return "est. from the future";
  if (basis == "close") return "last close";
  if (basis != "live") return "stale";
  // A hair of slack so a difference of exactly 0.01 % written in decimals counts as within.
  if (last_close && std::abs(*last_close - price) <= price * 0.0001 * (1 + 1e-9)) return std::nullopt;
  return "now";
}

LaneSettings gex_chart_lane_settings(LaneSettings s, float pane_width) {
  const float w = std::isfinite(pane_width) && pane_width < 1e8 ? pane_width : 1600;
  if (w >= 560 && w < 900) {
    s.style = ProfileStyle::Slim;
    s.size = std::min(s.size, 0.6f);
  }
  return s;
}

std::string gex_iv_history_path(std::string_view symbol, int64_t wall_s) {
  const int64_t h = wall_s < 0 ? 0 : wall_s / 3600 * 3600;
  return "/api/iv-tracking/tv/history?symbol=" + std::string(symbol) + "&interval=5m&from=" +
         std::to_string(h - 255'600) + "&to=" + std::to_string(h + 3600);
}

GexFrameCommon gex_frame_common(const ViewCtx& ctx, GexStores& stores) {
  const PaneParams& params = pane_view::view_params(ctx);
  const bool ar = ctx.lang == Lang::ar;
  const std::string symbol(ctx.symbol);
  GexFrameCommon c;
  c.stores = &stores;
  c.size = gex_pane_size(ctx.content_width, ctx.content_height);
  const ReadParams rp = ctx.read_params();
  c.clocks = gex_clocks(rp);
  c.option_member = !gex_non_option_member(symbol);
  c.lanes = gex_lanes_params(params);

  // IV tracker and history (index and ETF symbols only).
  const GexIvTracker* tv = ready_answer<GexIvTracker>(ctx, "/api/iv-tracking/tv?symbol=" + symbol);
  if (c.option_member) {
    c.tv = tv;
    if (const GexIvHistory* h = ready_answer<GexIvHistory>(ctx, gex_iv_history_path(symbol, c.clocks.wall_s));
        h && pane_view::param_text(&params, "ivpane") != "off")
      for (const IvHistoryPoint& p : h->points) c.iv_history.push_back({p.time, p.iv, p.rv_intraday});
  }

  // The range's expiry over the stable chain.
  std::vector<std::optional<int64_t>> expiries;
  if (const GexStableChain* chain = held_stable_chain(ctx))
    for (const GexChainRow& r : chain->rows) expiries.push_back(r.expiry);
  c.range_expiry = gex_range_expiry(&params, expiries, c.clocks.wall_s);

  // Top cards, event marks and items, spike flags.
  const std::string layers_path =
      "/api/chart/layers?symbol=" + (c.option_member ? symbol : std::string("SPY")) + "&window=2d";
  TopCardsInputs top;
  top.params = &params;
  top.lang = ctx.lang;
  top.width = c.size.width;
  top.height = c.size.height;
  top.now_ms = c.clocks.now_ms;
  std::vector<GexLayerEvent> en;
  if (const ReadEntry* entry = ctx.cache ? find_entry(*ctx.cache, ctx.tool_id, layers_path) : nullptr; entry)
    if (const GexChartLayers* layers = ready_answer<GexChartLayers>(ctx, layers_path)) {
      en = gex_events_overlay(layers->json, false);
      std::vector<GexLayerEvent> local = ar ? gex_events_overlay(layers->json, true) : en;
      const std::vector<GexLayerEvent> ar_list = ar ? local : gex_events_overlay(layers->json, true);
      EventsInput ev;
      ev.generation = entry->answers_count;
      for (size_t i = 0; i < en.size(); ++i)
        ev.events.push_back({en[i].title, i < ar_list.size() ? ar_list[i].title : en[i].title, en[i].ts_ms,
                             uint8_t(en[i].kind), en[i].impact});
      c.events = std::move(ev);
      const NewsRiskGauge gauge = read_news_risk_gauge(layers->json, local, c.clocks.now_ms, ar);
      top.gauge = top_card_gauge(gauge);
      c.next_event = gauge.next_title;
      for (const GexLayerEvent& e : en) top.events_en.push_back(top_card_event(e));
      for (const GexLayerEvent& e : local) top.events_local.push_back(top_card_event(e));
      const std::string tapespeed(pane_view::param_text(&params, "tapespeed"));
      const int64_t now = c.clocks.now_ms;
      top.tape = [en, tapespeed, now, animation = ctx.animation]() -> std::optional<ToolElement> {
        return news_heat_element(en, tapespeed, now, animation);
      };
    }
  GexTopCards cards = gex_top_cards(top);
  c.marks = std::move(cards.marks);
  c.top_cards = std::move(cards.cards);
  for (const GexLayerEvent& e : en) c.items.push_back({e.title, e.lines, e.ts_ms, e.color});
  if (c.option_member)
    for (GexEventMark& m : gex_iv_spike_flags(ctx, params, symbol, 0)) c.marks.push_back(std::move(m));

  // Followed traders: the list shows whenever the follows answer is held.
  if (pane_view::param_text(&params, "trades") != "off")
    if (const TradePortalJson* follows = ready_answer<TradePortalJson>(ctx, follow::kFollowsPath)) {
      FollowedTradersInputs in;
      in.lang = ctx.lang;
      in.traders = available_traders(follows->json);
      in.follow_note = follow_note_text(ctx);
      if (const std::optional<ReadRequest> read = gex_followed_trades_read(ctx))
        if (const TradePortalJson* t = ready_answer<TradePortalJson>(ctx, read->path)) {
          const std::vector<follow::FollowedTrade> trades = follow::parse_followed_trades(t->json);
          for (const follow::FollowedTrade& tr : trades)
            in.trades.push_back({clean_outside_text(tr.user), clean_outside_text(tr.strategy),
                                 clean_outside_text(tr.chart_symbol), clean_outside_text(tr.instrument), std::nullopt,
                                 follow::copy_trade_to_ticket(tr).value_or(std::vector<TicketLeg>{})});
          for (const FollowedTradeMark& m : followed_trade_marks(trades, symbol)) {
            c.trade_lines.push_back(trade_line_of(m));
            c.followed_labels.push_back(m.label);
          }
        }
      c.followed = followed_traders_card(in);
    }
  return c;
}

std::optional<ToolElement> gex_big_flow_card(const ViewCtx& ctx, const GexFrameCommon& c) {
  if (!c.option_member) return std::nullopt;
  const std::optional<ReadRequest> read = strike_flow_read(ctx.symbol, c.range_expiry, c.clocks);
  if (!read) return std::nullopt;
  const OptionRoots roots = lane_option_roots(ctx.symbol);
  SpreadSet spreads;
  for (const ReadRequest& r : device_print_reads(ctx.symbol, c.range_expiry, c.clocks))
    if (const tapeq::PrintsAnswer* p = ready_answer<tapeq::PrintsAnswer>(ctx, r.path)) add_spread_prints(spreads, *p);
  BigFlowInputs in;
  in.symbol = ctx.symbol;
  in.lang = ctx.lang;
  in.expiry = c.range_expiry;
  in.weekly_root = roots.root;
  in.flow = ready_answer<StrikeFlowRaw>(ctx, read->path);
  in.spreads = &spreads;
  in.today = gex_ny_day(c.clocks.wall_s);
  in.now_ms = c.clocks.now_ms;
  return big_flow_card(in);
}

std::optional<ToolElement> gex_flow_alerts(const ViewCtx& ctx, const GexFrameCommon& c,
                                           std::span<const LevelLine> levels, std::optional<double> price) {
  std::vector<PrintListInput> lists;
  if (c.option_member)
    for (const ReadRequest& r : device_print_reads(ctx.symbol, c.range_expiry, c.clocks)) {
      const ReadEntry* e = ctx.cache ? find_entry(*ctx.cache, ctx.tool_id, r.path) : nullptr;
      if (const tapeq::PrintsAnswer* p = ready_answer<tapeq::PrintsAnswer>(ctx, r.path))
        lists.push_back({r.path, e ? e->answers_count : 0, p});
    }
  const OptionRoots roots = lane_option_roots(ctx.symbol);
  std::optional<IvReading> iv;
  if (c.tv) iv = IvReading{c.tv->iv, c.tv->spike_threshold, c.tv->spike_live};
  GexAlertInputs in;
  in.symbol = ctx.symbol;
  in.params = &pane_view::view_params(ctx);
  in.lang = ctx.lang;
  in.print_lists = lists;
  in.weekly_root = roots.root;
  in.chain = ready_answer<GreeksBoard>(ctx, "core:greeks?symbol=" + canonical_ticker(ctx.symbol));
  in.levels = levels;
  in.last_price = price;
  in.events = c.events ? &*c.events : nullptr;
  in.iv = iv ? &*iv : nullptr;
  in.now_ms = c.clocks.now_ms;
  in.wall_ms = c.clocks.wall_s * 1000;
  GexAlertSinks sinks;
  if (ctx.chart_sources) sinks.post = ctx.chart_sources->post_alert;
  const std::optional<std::string> banner = run_gex_alerts(c.stores->alerts, in, sinks);
  if (!banner) return std::nullopt;
  return news_risk_banner(*banner);
}

std::vector<GexCandle> gex_quote_candles(const ChartSources* sources, std::string_view symbol,
                                         std::string_view tf, int64_t now_ms) {
  std::optional<double> quote;
  if (const std::optional<SymbolQuote> q = charts::chart_quote(sources, symbol); q && q->state != 1)
    quote = q->price;
  return quote_sampled_candles(
      charts::chart_market_prices(sources, canonical_ticker(symbol)).points, quote, now_ms, tf);
}

GexCandleSet gex_body_candles(const ViewCtx& ctx, const GexFrameCommon& c, std::string_view tf) {
  const bool ar = ctx.lang == Lang::ar;
  const std::string symbol(ctx.symbol);
  const ReadParams rp = ctx.read_params();
  const int64_t now = c.clocks.now_ms, now_s = now / 1000;
  const LevelSource mode = charts::level_mode_setting(rp);
  GexCandleSet out;
  if (!c.option_member) {
    out.candles = gex_quote_candles(ctx.chart_sources, symbol, tf, now);
    std::optional<CandleSpan> span;
    if (!out.candles.empty()) span = CandleSpan{out.candles.front().time, out.candles.back().time};
    out.caption = gex_candle_caption(CandleSource::QuoteSamples, symbol, span, 1.0, now_s, ctx.lang, tf);
    return out;
  }
  const ModelLookup<GexPriceBars> bars = typed_answer<GexPriceBars>(ctx, gex_price_bars_path(rp, c.clocks.wall_s).path);
  if (bars.missing()) {
    out.caption = ar ? "جارٍ قراءة أشرطة السعر…" : "Reading the price bars…";
    return out;
  }
  if (bars.failed()) {
    out.caption = charts::level_status_text(symbol, mode, ar, now, clean_outside_text(bars.error.in(ar))) + " " +
                  (ar ? "المستويات مرسومة على محور السعر." : "The levels are drawn against the price axis.");
    return out;
  }
  const std::optional<double> ratio =
      gex_bars_scale(ctx.chart_sources, ctx, symbol, bars.model->bars, now, gex_now_day(c.clocks));
  if (!ratio) {
    out.caption = chart::no_candles_notice(symbol, ar);
    return out;
  }
  ScaledBars scaled = scaled_session_bars(bars.model->bars, *ratio);
  out.prev_close = scaled.prev_close;
  std::optional<DevicePrices> since;
  if (!scaled.bars.empty() && tf != "D")
    since = device_prices_since(ctx.chart_sources, symbol,
                                (scaled.bars.back().time + gex_tf_seconds(tf)) * 1000 - 1);
  ExtendedCandles ext = gex_live_extension(std::move(scaled.bars), tf, ctx.lang, since);
  out.candles = std::move(ext.candles);
  std::optional<CandleSpan> span;
  if (!out.candles.empty()) span = CandleSpan{out.candles.front().time, out.candles.back().time};
  out.caption = gex_candle_caption(CandleSource::PlatformBars, symbol, span, *ratio, now_s, ctx.lang, tf);
  if (ext.note) out.caption += " · " + *ext.note;
  return out;
}

GexBodyModel gex_body_model(const ViewCtx& ctx, const charts::LevelState& state, const GexFrameCommon& c) {
  const PaneParams& params = pane_view::view_params(ctx);
  const bool ar = ctx.lang == Lang::ar;
  const std::string symbol(ctx.symbol);
  const ReadParams rp = ctx.read_params();
  const int64_t now = c.clocks.now_ms;
  const LevelSource mode = charts::level_mode_setting(rp);
  GexBodyModel m;
  GexChartProgram& p = m.program;
  p.view = gex_chart_view_params(params, symbol);

  // 1. The level set or its message.
  std::optional<charts::PaneLevelSet> set;
  const std::optional<PriceBasis> relation =
      charts::family_price_relation_now(ctx.chart_sources, symbol, now, ar);
  if (const auto* f = std::get_if<charts::level_state::Failed>(&state)) {
    m.level_message = f->text;
  } else if (const std::optional<std::string_view> path = charts::level_state_path(state)) {
    std::variant<charts::PaneLevelSet, std::string> r = charts::pick_level_group(ctx, symbol, *path, ar, relation);
    if (auto* s = std::get_if<charts::PaneLevelSet>(&r)) set = std::move(*s);
    else m.level_message = charts::level_status_text(symbol, mode, ar, now, std::get<std::string>(r));
  }

  // 2. Candles.
  GexCandleSet candles = gex_body_candles(ctx, c, p.view.timeframe);
  p.candles = std::move(candles.candles);
  p.prev_close = candles.prev_close;
  m.bars_caption = std::move(candles.caption);

  // 3-4. The split price and the reference price's label.
  const double set_price =
      set && set->answer ? set->answer->spot * (set->relation ? set->relation->ratio : 1.0) : 0.0;
  double split = 0;
  if (relation && relation->price > 0) split = relation->price;
  else if (!p.candles.empty()) split = p.candles.back().close;
  else split = set_price;
  if (relation && relation->price > 0)
    if (std::optional<std::string> label = gex_reference_label(
            relation->state, p.candles.empty() ? std::nullopt : std::optional<double>(p.candles.back().close),
            relation->price))
      p.ref_price = GexRefPrice{*label, relation->price};

  // 5. Level chips.
  if (set) {
    m.buckets = charts::level_chip_groups(charts::gamma_level_lines(set->levels), split, 0.03);
    for (const charts::LevelBucket& b : m.buckets.near) p.levels.push_back({gex_joined_labels(b.labels), b.price});
    for (const charts::LevelBucket& b : m.buckets.far) p.edge_chips.push_back({gex_joined_labels(b.labels), b.price, b.color});
    std::string status = set->answer ? family_source_badge(*set->answer, ar) : std::string();
    if (set->relation) status += " · " + family_source_label(*set->relation, ar);
    if (set->answer)
      if (const std::optional<std::string> note =
              charts::level_reference_note_now(ctx.chart_sources, *set->answer, ar, now))
        status += " · " + *note;
    if (!set->levels.vol_gamma_flip && !set->levels.vol_max_gex && !set->levels.vol_min_gex)
      status += ar ? " · VGF / VMAX / VMIN: لا حجم في هذا المصدر بعد"
                   : " · VGF / VMAX / VMIN: no traded volume in this source yet";
    m.level_status = std::move(status);
    m.levels = set->levels;
    if (set->answer) {
      m.source_name = set->answer->source_symbol;
      m.walls_rule = set->answer->walls_rule;
    }
  }

  // 6. Regime.
  if (set && (set->levels.regime == "positive" || set->levels.regime == "negative")) m.regime = set->levels.regime;
  m.net_gex_text = set && set->levels.net_gex ? "$" + fmt_compact_kmb(*set->levels.net_gex) : "–";
  m.regime_colour = !m.regime ? kBodyGrey : *m.regime == "positive" ? kBodyTeal : kBodyAmber;
  std::string banner;
  if (m.regime)
    banner = *m.regime == "positive" ? "+γ PINNED  Dealers long gamma · GEX/1% " + m.net_gex_text
                                     : "−γ TRENDING  Dealers short gamma · GEX/1% " + m.net_gex_text;

  // 7. IV inputs.
  if (c.tv) {
    if (c.tv->iv && c.tv->rv_intraday && *c.tv->rv_intraday > 0) p.iv_rv_ratio = *c.tv->iv / *c.tv->rv_intraday;
    if (c.tv->spike_threshold && pane_view::param_text(&params, "ivflags") == "on") p.iv_spike = c.tv->spike_threshold;
  }
  p.iv_history = c.iv_history;

  // 8, 10. The rest of the chart program.
  if (body_on(&params, "profile") && (c.size.width >= 560)) {
    std::vector<GexLevelRow> rows;
    if (set)
      for (const ProfileRow& r : set->levels.profile)
        rows.push_back({r.strike, r.net_gex, r.call_gex, r.put_gex, r.call_oi, r.put_oi, r.call_vol, r.put_vol,
                        r.net_spot_gamma});
    std::optional<StrikeLane> flow_lane;
    if (c.lanes.zqf_lane && c.option_member) {
      LaneSettings only_flow = c.lanes;
      only_flow.lanes.clear();
      only_flow.greeks_lane = false;
      only_flow.iv_lane = false;
      LaneSources src;
      src.ticker = symbol;
      if (const std::optional<ReadRequest> read = strike_flow_read(symbol, c.range_expiry, c.clocks))
        src.flow = ready_answer<StrikeFlowRaw>(ctx, read->path);
      std::vector<StrikeLane> lanes = build_strike_lanes(only_flow, src);
      if (!lanes.empty()) flow_lane = std::move(lanes.front());
    }
    p.lane_cards = gex_lane_headers(c.lanes, rows, std::move(flow_lane));
  }
  p.lane_settings = gex_chart_lane_settings(c.lanes, c.size.width);
  p.event_marks = c.marks;
  p.event_items = c.items;
  p.trade_lines = c.trade_lines;
  p.iv_scale = params.contains("ivscale") ? params.at("ivscale") : std::string("abs");
  p.regime_text = pane_view::param_text(&params, "backdrop") == "off" ? std::string() : banner;
  p.symbol = symbol;
  if (pane_view::param_text(&params, "dual") == "on" && set && set->relation && !set->relation->identity &&
      set->relation->ratio > 0)
    p.dual_price = GexDualPrice{set->relation->source, set->relation->ratio};
  p.regime_color = m.regime_colour;
  p.rows_clickable = false;

  // 11. The alert price: the reference price while it is live.
  if (relation && relation->state == "live" && relation->price > 0) m.alert_price = relation->price;
  return m;
}

ToolElement gex_workspace_body(const ViewCtx& ctx, const charts::LevelState& state, GexStores& stores) {
  const PaneParams& params = pane_view::view_params(ctx);
  const bool ar = ctx.lang == Lang::ar;
  GexFrameCommon c = gex_frame_common(ctx, stores);
  GexBodyModel m = gex_body_model(ctx, state, c);

  std::vector<LevelLine> alert_levels;
  for (const charts::LevelBucket& b : m.buckets.near) alert_levels.push_back({gex_joined_labels(b.labels), b.price});
  std::optional<ToolElement> alerts = gex_flow_alerts(ctx, c, alert_levels, m.alert_price);

  GexLayoutParts parts;
  parts.params = &params;
  parts.symbol = ctx.symbol;
  parts.lang = ctx.lang;
  parts.size = c.size;
  parts.toolbar_unfolded = ctx.toolbar_unfolded;
  parts.has_candles = !m.program.candles.empty();
  parts.chart = gex_chart_canvas(std::move(m.program), ctx.animation);
  parts.gex_toolbar = [&params, ar] { return gex_layers_row(params, ar); };
  parts.chart_toolbar = [&ctx] { return gex_view_toolbar(ctx); };
  const int64_t now = c.clocks.now_ms;
  parts.level_pickers = [&ctx, now] { return charts::level_source_pickers_for_view(ctx, now); };
  parts.settings_panel = [&ctx] { return gex_settings_panel(ctx); };
  parts.level_status = m.level_status;
  parts.level_message = m.level_message;
  parts.bars_caption = m.bars_caption;
  parts.alerts = std::move(alerts);
  parts.top_cards = std::move(c.top_cards);

  RegimeFigures figures;
  if (c.tv) figures = {c.tv->iv_rank, c.tv->iv, c.tv->rv_intraday, c.tv->hv10, c.tv->hv20, c.tv->hv30};
  parts.side_column = [&]() -> std::optional<ToolElement> {
    SideCardInputs in;
    in.symbol = ctx.symbol;
    in.lang = ctx.lang;
    in.params = &params;
    in.buckets = m.buckets;
    in.source_name = m.source_name;
    in.level_set = m.levels ? &*m.levels : nullptr;
    in.walls_rule = m.walls_rule;
    in.level_message = m.level_message;
    in.regime = m.regime;
    in.net_gex_text = m.net_gex_text;
    in.regime_colour = m.regime_colour;
    in.iv = c.tv ? &figures : nullptr;
    in.big_flow = [&] { return gex_big_flow_card(ctx, c); };
    in.net_drift = [&]() -> std::optional<ToolElement> {
      if (!c.option_member) return std::nullopt;
      return gex_net_drift_panel(ctx, ctx.symbol);
    };
    in.followed_traders = std::move(c.followed);
    return gex_side_column(std::move(in));
  };
  return gex_workspace_layout(std::move(parts));
}

}  // namespace kova::tools::realtime_gex
