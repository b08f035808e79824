#include "native/src/tools/realtime_gex/view/gex_own_view.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/greeks/greeks_board.h"
#include "core/greeks/strike_flow.h"
#include "core/time/gex_dates.h"
#include "core/time/market_calendar.h"
#include "native/src/charts/chart_sources.h"
#include "native/src/charts/chain_status.h"
#include "native/src/charts/level_road.h"
#include "native/src/shell/pane_view_kit.h"
#include "native/src/shell/shell_styles.h"
#include "native/src/shell/text_widgets.h"
#include "native/src/tools/realtime_gex/answers/gex_answers.h"
#include "native/src/tools/realtime_gex/body/gex_body.h"
#include "native/src/tools/realtime_gex/body/gex_candles.h"
#include "native/src/tools/realtime_gex/body/gex_layout.h"
#include "native/src/tools/realtime_gex/body/gex_stores.h"
#include "native/src/tools/realtime_gex/cards/chart_controls.h"
#include "native/src/tools/realtime_gex/cards/side_cards.h"
#include "native/src/tools/realtime_gex/chart/chart_canvas.h"
#include "native/src/tools/realtime_gex/lanes/build_lanes.h"
#include "native/src/tools/realtime_gex/model/gex_chain.h"
#include "native/src/tools/realtime_gex/panels/net_drift_card.h"
#include "native/src/tools/realtime_gex/reads/gex_reads.h"
#include "native/src/tools/realtime_gex/reads/gex_toolbars.h"
#include "native/src/tools/realtime_gex/settings/gex_settings.h"
#include "native/src/ui/param_widgets.h"
#include "toolkit/text/text_functions.h"

namespace kova::tools::realtime_gex {

namespace {

constexpr ui::Color kOwnGrey = ui::Color::rgb8(149, 152, 161);
constexpr ui::Color kOwnAmber = ui::Color::rgb8(255, 183, 77);

template <class T>
std::shared_ptr<const T> shared_answer(const ViewCtx& ctx, std::string_view path) {
  if (!ready_answer<T>(ctx, path)) return nullptr;
  return find_entry(*ctx.cache, ctx.tool_id, path)->model->template share<T>();
}

ToolElement own_text(std::string_view text, float size, ui::Color colour) {
  return bidi_text<PaneMsg>(text).size(size).color(colour);
}

}  // namespace

GexOwnModel gex_own_chain_model(const ViewCtx& ctx, const GexFrameCommon& c) {
  const PaneParams& params = pane_view::view_params(ctx);
  const std::string symbol(ctx.symbol);
  const ReadParams rp = ctx.read_params();
  GexOwnModel m;
  GexChartProgram& p = m.program;
  p.view = gex_chart_view_params(params, symbol);
  p.symbol = symbol;
  p.iv_scale = params.contains("ivscale") ? params.at("ivscale") : std::string("abs");
  m.today = gex_today(c.clocks.wall_s);
  m.explicit_days = explicit_expiries(params);
  const std::vector<ReadRequest> reads = realtime_gex_reads(rp, c.clocks);
  if (reads.size() < 10) return m;

  // 2-3. The chain in use and its merged level set.
  const GreeksBoard* board = ready_answer<GreeksBoard>(ctx, reads[8].path);
  const bool board_ok = board && board->figures;
  std::shared_ptr<const GexStableChain> chain;
  if (board_ok) chain = shared_answer<GexStableChain>(ctx, reads[9].path);
  const bool device_chain = chain != nullptr;
  if (!chain) chain = shared_answer<GexStableChain>(ctx, reads[2].path);
  const bool weekly = gex_weekly_mode(params);
  const std::shared_ptr<const GexChainVolumes> book = gex_chain_volumes_lookup(ctx);
  std::optional<GexChainLevels> set;
  if (chain) {
    m.has_chain = true;
    set = merge_chain_by_strike_memo(c.stores->markers, chain, chain->rows, book, weekly, m.today, std::nullopt);
    if (set && set->note) {
      m.withheld = *set->note;
      set.reset();
    }
  }
  m.has_set = set.has_value();
  if (set && set->spot > 0) m.price = set->spot;
  else if (c.tv && c.tv->spot && *c.tv->spot > 0) m.price = *c.tv->spot;

  // 4. Candles.
  GexCandleSet candles = gex_body_candles(ctx, c, p.view.timeframe);
  p.candles = std::move(candles.candles);
  p.prev_close = candles.prev_close;
  m.candle_note = std::move(candles.caption);

  // 5. Level lines: the main set's, or each explicit expiry's in its place.
  const auto add_buckets = [&](const charts::LevelBuckets& b, std::optional<int64_t> expiry) {
    const std::string expiry_text = expiry ? day_text(*expiry) : std::string();
    for (const auto* list : {&b.near, &b.far})
      for (const charts::LevelBucket& k : *list) {
        const std::string label = level_chip_label(k);
        if (list == &b.near) p.levels.push_back({label, k.price});
        else p.edge_chips.push_back({label, k.price, k.color});
        m.lines.push_back({label, k.labels, k.price, k.color, k.dashed, expiry_text});
      }
  };
  if (set) {
    if (m.explicit_days.empty()) {
      add_buckets(workspace_level_markers(*set), set->expiry);
    } else {
      for (const int64_t e : m.explicit_days) {
        const std::optional<GexChainLevels> one = merge_chain_by_strike_memo(c.stores->markers, chain, chain->rows, book, false, m.today, e);
        if (!one || one->note) continue;
        charts::LevelBuckets b = workspace_level_markers(*one);
        for (auto* list : {&b.near, &b.far})
          for (charts::LevelBucket& k : *list) k.note = std::to_string(e - m.today) + "D";
        add_buckets(b, e);
      }
    }
  }

  // 6. Thin chain.
  m.upcoming = chain ? upcoming_expiries(chain->rows, m.today) : std::vector<int64_t>{};
  if (chain) {
    const double contracts = thin_chain_contracts(chain->rows, m.explicit_days, weekly, set ? set->expiry : std::nullopt);
    if (chain_is_thin(contracts)) m.thin_contracts = contracts;
  }

  // 7. Marks and the alert price.
  p.event_marks = c.marks;
  p.event_items = c.items;
  p.trade_lines = c.trade_lines;
  if (const std::optional<SymbolQuote> q = charts::chart_quote(ctx.chart_sources, symbol);
      q && q->state == 0)
    m.alert_price = q->price;
  else if (!p.candles.empty()) m.alert_price = p.candles.back().close;

  // 8. Regime and net GEX: the device's greeks, else the IV tracker.
  if (device_chain && board_ok && board->figures->level_set) {
    m.regime = board->figures->level_set->regime;
    m.net_gex_bn = board->figures->level_set->net_gex_bn;
  } else if (c.tv) {
    m.regime = c.tv->gex_regime;
    m.net_gex_bn = c.tv->net_gex_bn;
  }
  p.regime_color = regime_colour(m.regime);
  if (pane_view::param_text(params, "backdrop") != "off") p.regime_text = regime_badge(m.regime, m.net_gex_bn);
  if (set) m.dex_total = set->net_dex;

  // 9. IV history.
  p.iv_history = c.iv_history;

  // 10. Expiry texts.
  if (set) {
    m.dte_text = gex_dte_text(set->dte);
    if (set->expiry) p.expiry_text = day_text(*set->expiry);
    if (m.explicit_days.empty()) p.label_prefix = gex_dte_label(set->dte);
    m.source_note = volume_level_source_note(!set->vol_source ? 2 : *set->vol_source ? 1 : 0,
                                             book && book->live, ctx.lang == Lang::ar);
  }

  // 11. Strike lanes.
  const GexViewLayout layout = gex_view_layout(params, c.size.width, c.size.height);
  if (layout.lanes) {
    LaneLevelInfo level;
    if (set) level = LaneLevelInfo{set->expiry, set->dte, set->spot};
    LaneSources src;
    src.ticker = symbol;
    src.level = set ? &level : nullptr;
    src.board = board_ok ? board : nullptr;
    src.stable = chain.get();
    if (const std::optional<ReadRequest> read = strike_flow_read(symbol, c.range_expiry, c.clocks))
      src.flow = ready_answer<StrikeFlowRaw>(ctx, read->path);
    if (c.range_expiry) src.range_expiry_day = parse_iso_day_number(*c.range_expiry);
    if (c.tv) src.rv_intraday = c.tv->rv_intraday;
    p.lane_cards = build_strike_lanes(c.lanes, src);
  }
  p.lane_settings = gex_chart_lane_settings(c.lanes, c.size.width);

  // 12. IV pulse.
  if (c.lanes.pulse && board_ok) {
    const std::vector<LaneInputRow> rows = live_lane_input_rows(*board, set ? set->expiry : std::nullopt);
    const auto near = lane_strikes_near_price(rows, board->figures->spot);
    std::vector<double> scores;
    for (const auto& [strike, score] : iv_irregularity(near)) scores.push_back(score);
    if (const std::optional<ColouredText> pulse = iv_pulse_text(near.size(), scores, *c.lanes.pulse))
      p.notice = GexNotice{pulse->text, pulse->colour};
  }

  // 13. IV flags, RV, the price-only marker.
  if (c.tv && c.tv->iv && c.tv->rv_intraday && *c.tv->rv_intraday > 0) p.iv_rv_ratio = *c.tv->iv / *c.tv->rv_intraday;
  if (c.tv && c.tv->spike_threshold && pane_view::param_text(params, "ivflags") == "on")
    p.iv_spike = c.tv->spike_threshold;
  if (p.candles.empty() && m.price > 0) p.ref_price = GexRefPrice{"price", m.price};
  return m;
}

ToolElement gex_own_chain_view(const ViewCtx& ctx, GexStores& stores) {
  const PaneParams& params = pane_view::view_params(ctx);
  const bool ar = ctx.lang == Lang::ar;
  GexFrameCommon c = gex_frame_common(ctx, stores);
  GexOwnModel m = gex_own_chain_model(ctx, c);
  const GexViewLayout layout = gex_view_layout(params, c.size.width, c.size.height);
  const bool has_candles = !m.program.candles.empty();

  std::vector<LevelLine> alert_levels;
  for (const SideLevelLine& l : m.lines) {
    alert_levels.push_back({gex_joined_labels(l.tags), l.strike});
  }
  std::optional<ToolElement> alert = gex_flow_alerts(ctx, c, alert_levels, m.alert_price);
  const float note_width = gex_status_width(c.size.width);
  const auto candle_note = [&] {
    return ToolElement(bidi_text<PaneMsg>(ui::ellipsize_to_width(m.candle_note, note_width, 10))
                           .size(10)
                           .color(has_candles ? kOwnGrey : kOwnAmber)
                           .wrapping(ui::Wrapping::None));
  };
  ToolElement chart = gex_chart_canvas(std::move(m.program), ctx.animation);

  if (layout.compact && !layout.chart_only) {
    std::vector<ToolElement> items;
    items.push_back(gex_layers_row(params, ar));
    if (layout.settings_compact) {
      items.push_back(gex_scrolled(gex_settings_panel(ctx)));
      return gex_fill_column(std::move(items), 6);
    }
    if (!has_candles) items.push_back(candle_note());
    if (alert) items.push_back(std::move(*alert));
    items.push_back(std::move(chart));
    if (c.top_cards) items.push_back(std::move(*c.top_cards));
    return gex_fill_column(std::move(items), 4);
  }

  // The toolbar block.
  const ui::SetParamFn<PaneMsg> set = [](std::string k, std::string v) {
    return PaneMsg{PaneMsg::SetParam{std::move(k), std::move(v)}};
  };
  const ui::PaneSlot slot{c.size.width, ctx.toolbar_unfolded};
  std::vector<ToolElement> row1;
  row1.push_back(ui::pane_toolbar<PaneMsg>(
      charts::level_source_pickers_for_view(ctx, c.clocks.now_ms), slot, set));
  row1.push_back(ui::param_choice_buttons<PaneMsg>(
      params, "profile", "on", {{"on", ar ? "الملف ظاهر" : "Profile on"}, {"off", ar ? "الملف مخفي" : "Profile off"}}, set));
  row1.push_back(ui::param_choice_buttons<PaneMsg>(
      params, "panels", "on",
      {{"on", ar ? "اللوحات ظاهرة" : "Panels on"}, {"off", ar ? "اللوحات مخفية" : "Panels off"}}, set));
  row1.push_back(rail_toggle_button(params));
  row1.push_back(open_live_chart_button(ctx.symbol, pane_view::param_text(params, "lmode"), ctx.lang));
  ui::Column<PaneMsg> block;
  block.spacing(6).width(ui::Length::fill());
  block.push(ui::pane_toolbar<PaneMsg>(std::move(row1), slot, set));
  block.push(gex_expiry_chips({&params, m.upcoming, m.today, m.thin_contracts, ar}));
  block.push(gex_view_toolbar(ctx));
  if (!gex_weekly_mode(params) && m.explicit_days.empty() && !m.upcoming.empty() && m.upcoming.front() > m.today)
    block.push(own_text(no_expiry_today_note(ctx.symbol, m.upcoming.front() - m.today, ar), 11, kOwnAmber));
  if (layout.rail) block.push(gex_scrolled(gex_lanes_settings(params, ctx.lang), true));

  std::vector<ToolElement> main;
  main.push_back(std::move(block));
  if (layout.chart_only) {
    main.push_back(std::move(chart));
    return gex_fill_column(std::move(main), 6);
  }
  if (layout.notes) {
    const std::vector<ReadRequest> reads = realtime_gex_reads(ctx.read_params(), c.clocks);
    const GreeksBoard* board = reads.size() > 8 ? ready_answer<GreeksBoard>(ctx, reads[8].path) : nullptr;
    ui::Column<PaneMsg> notes;
    notes.spacing(6).width(ui::Length::fill());
    notes.push(charts::greeks_provenance_tooltip(board, board && board->figures, "", ctx.lang,
                                                 ctx.chart_sources));
    notes.push(candle_note());
    main.push_back(std::move(notes));
    if (m.source_note) main.push_back(own_text(m.source_note->text, 10, m.source_note->colour));
  }
  if (m.withheld)
    main.push_back(own_text(fmt::format("{} ({}).",
                                        ar ? "المستويات محجوبة: سعر سلسلة العقود قديم"
                                           : "Levels withheld: the option chain's price is stale",
                                        *m.withheld),
                            12, kOwnAmber));
  else if (m.has_chain && !m.has_set)
    main.push_back(own_text(no_expiry_within_five_days_note(ar), 12, kOwnGrey));
  if (alert) main.push_back(std::move(*alert));
  main.push_back(std::move(chart));
  if (c.top_cards) main.push_back(std::move(*c.top_cards));
  ToolElement main_column = gex_fill_column(std::move(main), 6);
  if (layout.settings_beside) {
    return gex_settings_beside(gex_settings_panel(ctx), std::move(main_column));
  }
  if (!layout.side_panels) return main_column;

  SidePanelsInput side;
  side.params = &params;
  side.symbol = std::string(ctx.symbol);
  side.dte_text = m.dte_text;
  side.lines = m.lines;
  side.regime = RegimeCardInput{std::string(ctx.symbol), m.regime, net_gex_text(m.net_gex_bn), m.dex_total, {}};
  if (c.tv)
    side.regime.iv = RegimeIvFigures{c.tv->iv,     c.tv->iv_rank, c.tv->rv_intraday, c.tv->hv10,
                                     c.tv->hv20,   c.tv->hv30,    c.tv->gap_hv20,    c.tv->fc_1d,
                                     c.tv->fc_5d,  c.tv->fc_22d,  c.tv->spike_prob};
  side.big_flow = gex_big_flow_card(ctx, c);
  if (c.option_member) side.net_drift = gex_net_drift_panel(ctx, ctx.symbol);
  side.followed = std::move(c.followed);
  const std::vector<ReadRequest> reads = realtime_gex_reads(ctx.read_params(), c.clocks);
  if (reads.size() > 6)
    if (const GexLargestPrints* lp =
            ready_answer<GexLargestPrints>(ctx, reads[gex_weekly_mode(params) ? 6 : 5].path))
      for (const LargePrint& pr : lp->prints)
        side.prints.push_back({pr.dte, pr.expiry, pr.side, pr.strike, pr.volume, pr.premium, pr.call});
  side.arabic = ar;
  return gex_side_rail(params, gex_side_panels(std::move(side)), std::move(main_column));
}

}  // namespace kova::tools::realtime_gex
