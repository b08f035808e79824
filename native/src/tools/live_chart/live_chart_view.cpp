#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "core/chart/etf_proxy.h"
#include "core/family/families.h"
#include "core/family/level_source.h"
#include "core/family/price_basis.h"
#include "core/greeks/greeks_board.h"
#include "core/levels/level_format.h"
#include "core/market/coverage_notes.h"
#include "core/market/market_kind.h"
#include "core/market/quote_badges.h"
#include "core/tapeq/bars.h"
#include "core/tapeq/prints.h"
#include "core/tapeq/reference.h"
#include "core/text/bilingual.h"
#include "core/text/duration_text.h"
#include "core/text/outside_text.h"
#include "core/ticker/canonical_ticker.h"
#include "core/time/market_calendar.h"
#include "native/src/charts/chart_view.h"
#include "native/src/charts/level_lines.h"
#include "native/src/charts/level_road.h"
#include "native/src/charts/price_relation.h"
#include "native/src/shell/pane_view_kit.h"
#include "native/src/shell/text_widgets.h"
#include "native/src/tools/live_chart/live_chart.h"
#include "native/src/ui/param_widgets.h"

namespace kova::tools::live_chart {

namespace live_view_detail {

using namespace pane_view;
using Elem = ToolElement;

std::string fixed(double v, int decimals) { return format_fixed(round_to(v, decimals), decimals); }

std::string signed_fixed(double v, int decimals) {
  const std::string s = fixed(v, decimals);
  return v >= 0 ? "+" + s : s;
}

bool lines_on(const ViewCtx& ctx) {
  const std::string_view v = ctx.read_params().param("lines");
  return v.empty() || v == "on";
}

uint32_t zolder_of(std::string_view v) {
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  if (v.empty() || v.size() > 10) return 1;
  uint64_t n = 0;
  for (const char c : v) {
    if (c < '0' || c > '9') return 1;
    n = n * 10 + uint64_t(c - '0');
  }
  return n > 0xFFFF'FFFFull ? 1 : uint32_t(n);
}

// The level lines of the pane and their note.
struct LevelView {
  std::vector<charts::ChartLevelLine> lines;
  std::string note;
};

std::vector<charts::ChartLevelLine> bucket_lines(const LevelGroup& set, double price, std::string_view prefix) {
  const charts::LevelBuckets b = charts::level_chip_groups(charts::gamma_level_lines(set), price, 0.03);
  std::vector<charts::ChartLevelLine> out;
  for (const auto* list : {&b.near, &b.far})
    for (const charts::LevelBucket& k : *list) {
      std::string label;
      for (const std::string& l : k.labels) {
        if (!label.empty()) label += " · ";
        label += std::string(prefix) + l;
      }
      out.push_back({std::move(label), k.price, k.color, k.dashed});
    }
  return out;
}

LevelGroup scaled(LevelGroup g, double r) {
  for (std::optional<double>* v : {&g.gamma_flip, &g.zero_gamma, &g.call_wall, &g.put_wall, &g.vol_gamma_flip,
                                   &g.vol_max_gex, &g.vol_min_gex})
    if (*v) **v *= r;
  if (g.call_marker) g.call_marker->strike *= r;
  if (g.put_marker) g.put_marker->strike *= r;
  return g;
}

LevelView level_view(const ViewCtx& ctx, std::optional<double> quote_price, int64_t now_ms) {
  LevelView out;
  const bool ar = (ctx.lang == Lang::ar);
  const charts::LevelRequests lr = charts::level_requests_for_view(ctx, now_ms);
  const bool none = std::holds_alternative<charts::level_state::OwnChain>(lr.state);
  std::optional<std::string> chain;
  if (none) chain = std::string(ctx.symbol);
  else if (auto proxy = charts::rth_proxy_symbol(ctx.symbol, charts::level_state_path(lr.state))) chain = *proxy;
  const std::string_view vol_none =
      tr(ar, " · VGF / VMAX / VMIN: no traded volume in this source yet",
           " · VGF / VMAX / VMIN: لا حجم في هذا المصدر بعد");
  // Device levels first.
  if (chain) {
    const GreeksBoard* board = ready_answer<GreeksBoard>(ctx, charts::greeks_read_path(*chain));
    const bool weekly = ctx.read_params().param("range") == "week";
    std::optional<charts::DeviceLevelSet> dev = board ? charts::device_level_set(*board, weekly) : std::nullopt;
    std::optional<double> ratio = 1;
    if (dev && *chain != ctx.symbol) {
      ratio.reset();
      const std::optional<SymbolQuote> qs = charts::chart_quote(ctx.chart_sources, ctx.symbol),
                                       qr = charts::chart_quote(ctx.chart_sources, *chain);
      const FamilyLookup fs = family_of_ticker(ctx.symbol), fr = family_of_ticker(*chain);
      if (qs && qr && qr->price > 0 && fs.family) {
        const double live = qs->price / qr->price;
        const double expected = fs.ratio.value_or(1) / fr.ratio.value_or(1);
        if (live > 0 && std::abs(live / expected - 1) <= fs.family->band) ratio = live;
      }
    }
    if (dev && ratio) {
      const std::string prefix = dev->nearest_only ? std::to_string(dev->days_out) + "D·" : std::string("ALL·");
      const double price = quote_price.value_or(dev->spot * *ratio);
      out.lines = bucket_lines(scaled(dev->levels, *ratio), price, prefix);
      std::string expiry;
      if (!dev->nearest_only) expiry = tr(ar, "every expiry of the week held", "كل آجال الأسبوع المحمّلة");
      else if (dev->days_out == 0) expiry = tr(ar, "today's expiry (0D)", "استحقاق اليوم (0D)");
      else if (ar) expiry = "أقرب استحقاق، بعد " + std::to_string(dev->days_out) + " يوم (" + std::to_string(dev->days_out) + "D)";
      else
        expiry = "the nearest expiry, " + std::to_string(dev->days_out) + " day" + (dev->days_out == 1 ? "" : "s") +
                 " out (" + std::to_string(dev->days_out) + "D)";
      const std::string chain_words = *chain == ctx.symbol ? std::string(tr(ar, "this symbol's chain", "سلسلة هذا الرمز"))
                                      : ar ? "سلسلة " + *chain
                                           : "the " + *chain + " chain";
      const std::string age = format_duration_short_lang(std::max<int64_t>(now_ms - dev->time_ms, 0), ar ? Lang::ar : Lang::en);
      out.note = ar ? "مستويات الجهاز · " + chain_words + "، اليونانيات المباشرة · " + expiry +
                          " · VGF / VMAX / VMIN من حجم شريط هذا الجهاز · " + age
                    : "device levels · " + chain_words + ", live greeks · " + expiry +
                          " · VGF / VMAX / VMIN from this device's tape volume · " + age;
      if (*chain != ctx.symbol)
        out.note += std::string(ar ? " · محوّلة إلى " : " · put on ") + std::string(ctx.symbol) +
                    (ar ? " بالسعرين المباشرين ×" : " by the two live prices ×") + fixed(*ratio, 5);
      if (!dev->has_volume_levels) out.note += vol_none;
      return out;
    }
  }
  // Platform levels.
  std::optional<std::string> path;
  if (const auto* f = std::get_if<charts::level_state::Failed>(&lr.state)) {
    out.note = f->text;
    return out;
  }
  if (none) {
    if (auto r = charts::consolidated_rth_levels_read(ctx.symbol, *ctx.params)) path = r->path;
  } else if (auto p = charts::level_state_path(lr.state)) {
    path = std::string(*p);
  }
  if (!path) return out;
  const std::variant<charts::PaneLevelSet, std::string> set =
      charts::pick_level_group(ctx, ctx.symbol, *path, ar, std::nullopt);
  if (const auto* t = std::get_if<std::string>(&set)) {
    out.note = *t;
    return out;
  }
  const charts::PaneLevelSet& s = std::get<charts::PaneLevelSet>(set);
  const double price = quote_price.value_or(s.answer->spot * (s.relation ? s.relation->ratio : 1.0));
  out.lines = bucket_lines(s.levels, price, "");
  out.note = family_source_badge(*s.answer, ar);
  if (s.relation) out.note += " · " + family_source_label(*s.relation, ar);
  if (none)
    out.note = std::string(tr(ar, "this symbol's option chain (platform)", "سلسلة خيارات هذا الرمز (المنصة)")) +
               " · " + out.note;
  if (!s.levels.vol_gamma_flip && !s.levels.vol_max_gex && !s.levels.vol_min_gex) out.note += vol_none;
  return out;
}

}  // namespace live_view_detail

LiveChartModel live_chart_model(const ViewCtx& ctx) {
  namespace d = live_view_detail;
  LiveChartModel m;
  const bool ar = (ctx.lang == Lang::ar);
  const ReadParams rp = ctx.read_params();
  const ChartTimes times = chart_times(ctx.chart_sources);
  const int64_t now = times.now_ms;
  const std::string root = chart_root(ctx.symbol);
  const std::string canon = canonical_ticker(ctx.symbol);
  const bool symbol_ok = read_path_symbol_ok(ctx.symbol);
  const bool lines = d::lines_on(ctx);
  const std::optional<SymbolQuote> quote =
      symbol_ok ? charts::chart_quote(ctx.chart_sources, ctx.symbol) : std::nullopt;
  const std::optional<double> quote_price = quote ? std::optional<double>(quote->price) : std::nullopt;

  // Tape liveness and the end time.
  const std::optional<HeldTapeDay> held = charts::chart_held_tape_day(ctx.chart_sources);
  const bool held_before_today = held && held->day < times.today;
  const bool live =
      times.replaying || charts::chart_live_stream_recent(ctx.chart_sources) || held_before_today;
  const int64_t end_ms = held_before_today ? held->newest_ms : now;

  // Reference series.
  std::vector<SeriesPoint> series;
  const tapeq::ReferenceAnswer* ref = nullptr;
  if (symbol_ok) {
    const std::string ref_path = "core:reference?symbol=" + root + "&from=" + std::to_string(times.from_ms);
    if ((ref = ready_answer<tapeq::ReferenceAnswer>(ctx, ref_path))) {
      std::vector<RefStep> steps;
      steps.reserve(ref->series.size());
      for (const tapeq::ReferenceStep& s : ref->series)
        steps.push_back({s.start_ms, s.has_level ? std::optional<double>(s.level_usd) : std::nullopt,
                         s.has_level ? std::optional<int64_t>(s.computed_ms) : std::nullopt});
      series = reference_series(steps, end_ms);
    }
  }
  const SymbolMarket kind = symbol_market_kind(ctx.symbol);
  const std::string_view index = chart::index_of_weekly_root(root);
  const LiveChartBars* platform = nullptr;
  std::optional<double> etf_factor = 1.0;
  bool scaled = false;
  if (symbol_ok && kind == SymbolMarket::UsEquity) {
    platform = ready_answer<LiveChartBars>(
        ctx, "/api/historical/equity-bars?symbol=" + chart::etf_proxy_symbol(index) + "&interval=5m&from=" +
                 day_text(times.today));
    if (platform && chart::bars_come_from_etf(index)) {
      scaled = true;
      std::optional<double> daily_ratio;
      if (auto paths = chart::etf_scale_bars_path(index, times.today - 12)) {
        const charts::ScaleBars* a = ready_answer<charts::ScaleBars>(ctx, paths->first);
        const charts::ScaleBars* b = ready_answer<charts::ScaleBars>(ctx, paths->second);
        if (a && b)
          for (auto it = a->rbegin(); it != a->rend() && !daily_ratio; ++it)
            for (const chart::DailyClose& e : *b)
              if (e.day == it->day && std::isfinite(it->close / e.close)) daily_ratio = it->close / e.close;
      }
      const chart::EtfScaleInputs in =
          charts::etf_scale_inputs(charts::symbol_price_relation_inputs(
              ctx.chart_sources, ctx.symbol, false, 0, daily_ratio, now));
      std::vector<chart::PricePoint> pts;
      for (const PriceBar& b : platform->bars) pts.push_back({b.t, b.c});
      const std::optional<chart::PricePoint> latest =
          pts.empty() ? std::nullopt : std::optional<chart::PricePoint>(pts.back());
      const chart::EtfScale s = chart::etf_bar_scale(index, latest, pts, in, now);
      etf_factor = s.status == chart::EtfScaleStatus::Found ? std::optional<double>(s.factor) : std::nullopt;
    }
  }
  const bool trading_day = symbol_session_state(ctx.symbol, end_ms).key != "weekend" &&
                           symbol_session_state(ctx.symbol, end_ms).key != "holiday";
  // Merge.
  if (kind == SymbolMarket::UsEquity) {
    std::unordered_set<int64_t> minutes;
    for (const SeriesPoint& p : series)
      if (p.valid) minutes.insert(p.t_ms / 60'000);
    std::vector<SeriesPoint> kept;
    const auto take = [&](std::vector<SeriesPoint> pts) {
      std::vector<int64_t> added;
      for (const SeriesPoint& p : pts)
        if (!minutes.count(p.t_ms / 60'000)) {
          kept.push_back(p);
          added.push_back(p.t_ms / 60'000);
        }
      minutes.insert(added.begin(), added.end());
    };
    if (!live) {
      const MarketPrices mp = charts::chart_market_prices(ctx.chart_sources, canon);
      std::vector<SeriesPoint> pts;
      for (const MinuteRecord& m : mp.minutes) {
        pts.push_back({m.t_ms, true, m.open});
        pts.push_back({m.t_ms + 1, true, m.high});
        pts.push_back({m.t_ms + 2, true, m.low});
        pts.push_back({m.t_ms + 59'999, true, m.close});
      }
      for (const chart::PricePoint& p : mp.points) pts.push_back({p.t_ms, true, p.price});
      take(std::move(pts));
      if (platform && etf_factor && trading_day) {
        std::vector<SeriesPoint> bars;
        for (const PriceBar& b : platform->bars) {
          if (times.replaying && b.t < times.from_ms + 34'200'000) continue;
          bars.push_back({b.t, true, b.o * *etf_factor});
          bars.push_back({b.t + 1, true, b.h * *etf_factor});
          bars.push_back({b.t + 2, true, b.l * *etf_factor});
          bars.push_back({b.t + 3, true, b.c * *etf_factor});
        }
        take(std::move(bars));
      }
    }
    series.insert(series.end(), kept.begin(), kept.end());
  } else if (!live) {
    const MarketPrices mp = charts::chart_market_prices(ctx.chart_sources, canon);
    std::optional<int64_t> first_valid;
    for (const SeriesPoint& p : series)
      if (p.valid) {
        first_valid = p.t_ms;
        break;
      }
    std::vector<SeriesPoint> pre;
    for (const chart::PricePoint& p : mp.points)
      if (!first_valid || p.t_ms < *first_valid) pre.push_back({p.t_ms, true, p.price});
    pre.insert(pre.end(), series.begin(), series.end());
    series = std::move(pre);
  }
  const auto by_time = [](const SeriesPoint& a, const SeriesPoint& b) { return a.t_ms < b.t_ms; };
  // The tape's samples come in time order: the sort (and its buffer) is only for mixed sources.
  if (!std::is_sorted(series.begin(), series.end(), by_time)) std::stable_sort(series.begin(), series.end(), by_time);
  if (quote_price && (series.empty() || end_ms >= series.back().t_ms)) series.push_back({end_ms, true, *quote_price});

  // Candles.
  int64_t floor_ms = times.since_ms;
  for (auto it = series.rbegin(); it != series.rend(); ++it)
    if (it->valid) {
      floor_ms = std::min(floor_ms, it->t_ms);
      break;
    }
  const int64_t first_ms = series.empty() ? end_ms : series.front().t_ms;
  charts::LiveChartProgram& prog = m.program;
  prog.bar_ms = candle_width_ms(rp.param("tf"), first_ms, end_ms, floor_ms);
  prog.candles = series_candles(series, prog.bar_ms, floor_ms, end_ms);
  std::string candle_note;
  bool last_session = false;
  // The last session's bars.
  if ((prog.candles.size() <= 1 || (!live && !trading_day)) && platform && !platform->bars.empty()) {
    std::optional<int64_t> day;
    for (auto it = platform->bars.rbegin(); it != platform->bars.rend() && !day; ++it) {
      const int64_t s = it->t / 1000, sod = ((s + ny_utc_offset(s)) % 86'400 + 86'400) % 86'400;
      if (sod >= 34'200 && sod < 57'600) day = ny_day_from_ms(it->t);
    }
    if (day && etf_factor) {
      const int64_t close_sod = is_us_half_day(*day) ? 46'800 : 57'600;
      std::vector<charts::ChartCandle> c;
      for (const PriceBar& b : platform->bars) {
        const int64_t s = b.t / 1000, sod = ((s + ny_utc_offset(s)) % 86'400 + 86'400) % 86'400;
        if (ny_day_from_ms(b.t) != *day || sod < 34'200 || sod >= close_sod) continue;
        c.push_back({b.t, b.o * *etf_factor, b.h * *etf_factor, b.l * *etf_factor, b.c * *etf_factor});
      }
      if (!c.empty()) {
        const int64_t noon = *day * 86'400 + 43'200;
        const int64_t close_ms = (*day * 86'400 + close_sod - ny_utc_offset(noon)) * 1000;
        const int64_t start = std::max(c.back().t_ms + 300'000, close_ms);
        prog.candles = std::move(c);
        prog.bar_ms = 300'000;
        if (const std::optional<charts::AfterHoursLine> after =
                charts::device_level_since_note(ctx.chart_sources, ctx.symbol, start - 1)) {
          for (const chart::Candle& k : chart::prices_to_candles(after->points, 300'000))
            prog.candles.push_back({k.t_ms, k.open, k.high, k.low, k.close});
          prog.overnight =
              charts::OvernightSplit{start, after->kind == "estimate" ? "est. from the future" : "this device"};
        }
        last_session = true;
        const std::string date = day_text(*day);
        candle_note = std::string(d::tr(ar, "Candles: the last session's 5-minute bars", "الشموع: شموع 5 دقائق للجلسة الأخيرة"));
        if (scaled) candle_note += d::tr(ar, " · from the ETF, on the index scale", " · من الصندوق، على مقياس المؤشر");
        candle_note += " · " + short_date_label(date, ar).value_or(date) + " (" + date + ")";
      }
    } else if (day && !etf_factor) {
      candle_note = chart::no_candles_notice(index, ar);
    }
  }

  // Flow band.
  if (symbol_ok) {
    const tapeq::BarsAnswer* flow = nullptr;
    if (prog.bar_ms < 60'000) {
      const std::optional<tapeq::BarsAnswer>* sec =
          ready_answer<std::optional<tapeq::BarsAnswer>>(ctx, "core:second_bars?symbol=" + root + "&step=5");
      if (sec && *sec && !(*sec)->bars.empty()) flow = &**sec;
    }
    if (!flow) flow = ready_answer<tapeq::BarsAnswer>(ctx, "core:minute_bars?symbol=" + root);
    if (flow)
      for (const tapeq::TapeBar& b : flow->bars) {
        if (b.start_ms < times.since_ms) continue;
        const int64_t t = b.start_ms / prog.bar_ms * prog.bar_ms;
        const double up = double(b.premium[0] + b.premium[3]) / 100.0, down = double(b.premium[1] + b.premium[4]) / 100.0;
        if (!prog.flow_bars.empty() && prog.flow_bars.back().t_ms == t) {
          prog.flow_bars.back().up += up;
          prog.flow_bars.back().down += down;
        } else {
          prog.flow_bars.push_back({t, up, down});
        }
      }
    // Marks.
    if (const tapeq::TopPrints* top = ready_answer<tapeq::TopPrints>(
            ctx, "core:top_prints?symbol=" + root + "&since=" + std::to_string(times.since_ms) + "&n=40"))
      for (const tapeq::TapePrintRecord& p : top->prints)
        prog.marks.push_back({p.time_ms, p.premium, uint8_t(std::min<uint8_t>(p.side, 2))});
  }

  // Levels.
  d::LevelView lv;
  if (lines && symbol_ok) lv = d::level_view(ctx, quote_price, now);
  prog.levels = std::move(lv.lines);
  prog.view = charts::chart_view_params(*ctx.params);
  prog.zolder = d::zolder_of(rp.param("zolder"));
  prog.last_price = quote_price;

  // Header.
  std::optional<double> substitute;
  if (!quote) {
    // The family's estimate from the futures, else the last reference level.
    if (const std::optional<PriceBasis> rel =
            charts::family_price_relation_now(ctx.chart_sources, ctx.symbol, now, ar);
        rel && rel->state == "estimate")
      substitute = rel->price;
    for (auto it = series.rbegin(); it != series.rend() && !substitute; ++it)
      if (it->valid) {
        substitute = it->price;
        break;
      }
    m.header.push_back({std::string(d::tr(ar, "No price yet", "لا سعر بعد")), d::kMuted, 12});
  } else {
    const bool qlive = quote->state == 0;
    const std::string shown = d::fixed(quote->price, std::abs(quote->price) >= 5 ? 2 : 5);
    m.header.push_back({shown, qlive ? d::kWhiteText : d::kMuted, 16, true, quote->price});
    if (!prog.candles.empty() && prog.candles.front().open != 0) {
      const double ch = quote->price - prog.candles.front().open;
      const double pct = ch / prog.candles.front().open * 100;
      m.header.push_back({d::signed_fixed(ch, 2) + "  " + d::signed_fixed(pct, 2) + "%",
                          !qlive ? d::kMuted : ch >= 0 ? d::kTeal : d::kRed, 11});
    }
    if (const std::optional<std::string> badge = quote_state_badge(*quote, now, ar))
      m.header.push_back({*badge, d::kOrange, 10});
  }
  if (!quote && substitute) {
    m.header.push_back({std::string(d::tr(ar, "ref", "مرجعي")) + " " + d::fixed(*substitute, 2), d::kBlue, 10});
    prog.last_price = substitute;
  }
  // What the tape covers, when the price is the tape's own or there is none.
  if (!quote || quote->source == "reference") {
    if (!ref) {
      m.coverage = CoverageLine{std::string(d::tr(ar, "price only: the option tape holds nothing of this ticker",
                                                    "السعر فقط: شريط الخيارات لا يحمل شيئاً من هذا الرمز")),
                                d::kMuted};
    } else if (!ref->coverage.since && last_session) {
      m.coverage = CoverageLine{
          std::string(d::tr(ar,
                              "This device did not watch that session; its bars are the platform's. The tape here "
                              "starts with the next session.",
                              "لم يراقب هذا الجهاز تلك الجلسة؛ شموعها من المنصة. يبدأ الشريط هنا مع الجلسة التالية.")),
          d::kMuted};
    } else {
      const CoverageNote c = tape_coverage_note(ref->coverage, now, ar);
      m.coverage = CoverageLine{c.text, ui::Color::rgb8(c.rgb[0], c.rgb[1], c.rgb[2])};
    }
  }
  std::string note_line = std::string(d::tr(ar, "price", "السعر"));
  if (quote) {
    note_line += " · " + price_source_note(*quote, now, ar);
    if (!prog.candles.empty()) note_line += std::string(" · ") + std::string(d::tr(ar, "change since the first candle", "التغير منذ أول شمعة"));
  }
  m.notes.push_back(note_line);
  if (!candle_note.empty()) m.notes.push_back(candle_note);
  if (lines && !lv.note.empty()) m.notes.push_back(lv.note);

  m.empty = series.empty() && !quote && prog.candles.empty();
  return m;
}

ToolElement live_chart_view(const ViewCtx& ctx) {
  namespace d = live_view_detail;
  const bool ar = (ctx.lang == Lang::ar);
  const int64_t now = charts::chart_now_ms(ctx.chart_sources);
  const bool symbol_ok = read_path_symbol_ok(ctx.symbol);
  const bool lines = d::lines_on(ctx);
  // Toolbar.
  std::vector<d::Elem> items;
  items.push_back(ui::param_choice_buttons<PaneMsg>(
      *ctx.params, "tf", "auto",
      {{"auto", std::string(d::tr(ar, "Auto", "تلقائي"))}, {"1", "1m"}, {"5", "5m"}}, d::set_param()));
  items.push_back(ui::param_choice_buttons<PaneMsg>(
      *ctx.params, "lines", "on",
      {{"on", std::string(d::tr(ar, "Levels", "المستويات"))}, {"off", std::string(d::tr(ar, "No levels", "بلا مستويات"))}},
      d::set_param()));
  if (lines && symbol_ok) {
    for (d::Elem& e : charts::level_source_pickers_for_view(ctx, now)) items.push_back(std::move(e));
    const charts::LevelRequests lr = charts::level_requests_for_view(ctx, now);
    if (std::holds_alternative<charts::level_state::OwnChain>(lr.state) ||
        charts::rth_proxy_symbol(ctx.symbol, charts::level_state_path(lr.state)))
      items.push_back(ui::param_choice_buttons<PaneMsg>(*ctx.params, "range", "0dte",
                                                        {{"0dte", "0D"}, {"week", std::string(d::tr(ar, "Wk", "أسبوع"))}},
                                                        d::set_param()));
  }
  for (d::Elem& e : charts::chart_live_reset_buttons(*ctx.params, ar)) items.push_back(std::move(e));
  d::Elem toolbar =
      ui::pane_toolbar<PaneMsg>(std::move(items), ui::PaneSlot{ctx.content_width, ctx.toolbar_unfolded}, d::set_param());

  LiveChartModel m = live_chart_model(ctx);
  ui::Column<PaneMsg> body;
  body.spacing(4).width(ui::Length::fill()).height(ui::Length::fill());
  body.push(std::move(toolbar));
  if (m.empty) {
    body.push(ui::Container<PaneMsg>(d::line(d::tr(ar, "The tape is not being read on this device yet.",
                                                     "الشريط لا يُقرأ على هذا الجهاز بعد."),
                                             12, d::kMuted))
                  .padding(ui::Padding(12, 8)));
    return body;
  }
  ui::Row<PaneMsg> header;
  header.spacing(10).align(ui::Alignment::Center);
  for (const HeaderPiece& h : m.header)
    header.push(h.flash ? flash_value_text<PaneMsg>("live-chart:" + std::string(ctx.symbol), h.value, h.text, h.colour,
                                                    h.size)
                        : d::line(h.text, h.size, h.colour));
  ui::Column<PaneMsg> notes;
  notes.spacing(2);
  if (m.coverage) notes.push(d::line(m.coverage->text, 10, m.coverage->colour));
  for (const std::string& n : m.notes) notes.push(d::line(n, 10, d::kMuted));
  body.push(ui::Container<PaneMsg>(ui::Column<PaneMsg>().spacing(2).push(std::move(header)).push(std::move(notes)))
                .padding(ui::Padding(4, 8)));
  body.push(charts::live_chart_canvas(std::move(m.program)));
  return body;
}

}  // namespace kova::tools::live_chart
