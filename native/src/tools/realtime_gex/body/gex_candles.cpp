#include "native/src/tools/realtime_gex/body/gex_candles.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/time/gex_dates.h"
#include "native/src/charts/chart_sources.h"
#include "native/src/charts/level_road.h"
#include "native/src/charts/price_relation.h"
#include "native/src/shell/pane_view_kit.h"
#include "native/src/tools/realtime_gex/model/gex_chain.h"

namespace kova::tools::realtime_gex {

namespace {

double gex_cents(double v) { return std::round(v * 100) / 100; }  // std::round: halves away from zero

int64_t gex_floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

int64_t gex_bar_ny_day(int64_t utc_s) { return gex_floor_div(utc_s + gex_ny_utc_offset(utc_s), 86'400); }

void keep_newest(std::vector<GexCandle>& candles) {
  if (candles.size() > kGexMaxCandles) candles.erase(candles.begin(), candles.end() - kGexMaxCandles);
}

}  // namespace

int64_t gex_tf_seconds(std::string_view tf) {
  if (tf == "1m") return 60;
  if (tf == "15m") return 900;
  if (tf == "1h") return 3600;
  if (tf == "D") return 86'400;
  return 300;
}

ScaledBars scaled_session_bars(const std::vector<PriceBar>& bars, double ratio) {
  ScaledBars out;
  out.ratio = ratio;
  const size_t first = bars.size() > kGexMaxCandles ? bars.size() - kGexMaxCandles : 0;
  out.bars.reserve(bars.size() - first);
  for (size_t i = first; i < bars.size(); ++i) {
    const PriceBar& b = bars[i];
    out.bars.push_back({b.time, gex_cents(b.open * ratio), gex_cents(b.high * ratio), gex_cents(b.low * ratio),
                        gex_cents(b.close * ratio)});
  }
  if (!bars.empty()) {
    const int64_t newest = gex_bar_ny_day(bars.back().time);
    for (auto it = bars.rbegin(); it != bars.rend(); ++it)
      if (gex_bar_ny_day(it->time) != newest) {
        out.prev_close = gex_cents(it->close * ratio);
        break;
      }
  }
  return out;
}

std::optional<double> gex_bars_scale(const ChartSources* sources, const Answers& answers,
                                     std::string_view symbol, const std::vector<PriceBar>& bars,
                                     int64_t now_ms, int64_t today) {
  const std::string index(chart::index_of_weekly_root(chart::etf_clean_symbol(symbol)));
  if (!chart::bars_come_from_etf(index)) return 1.0;
  std::optional<double> daily_ratio;
  if (auto paths = chart::etf_scale_bars_path(index, today - 12)) {
    const charts::ScaleBars* a = ready_answer<charts::ScaleBars>(answers, paths->first);
    const charts::ScaleBars* b = ready_answer<charts::ScaleBars>(answers, paths->second);
    if (a && b)
      for (auto it = a->rbegin(); it != a->rend() && !daily_ratio; ++it)
        for (const chart::DailyClose& e : *b)
          if (e.day == it->day && e.close > 0 && std::isfinite(it->close / e.close)) daily_ratio = it->close / e.close;
  }
  const chart::EtfScaleInputs in = charts::etf_scale_inputs(
      charts::symbol_price_relation_inputs(sources, symbol, false, 0, daily_ratio, now_ms));
  std::vector<chart::PricePoint> pts;
  pts.reserve(bars.size());
  for (const PriceBar& b : bars) pts.push_back({b.time * 1000, b.close});
  const std::optional<chart::PricePoint> latest =
      pts.empty() ? std::nullopt : std::optional<chart::PricePoint>(pts.back());
  const chart::EtfScale s = chart::etf_bar_scale(index, latest, pts, in, now_ms);
  if (s.status == chart::EtfScaleStatus::NotFromEtf) return 1.0;
  if (s.status == chart::EtfScaleStatus::Found) return s.factor;
  return std::nullopt;
}

std::vector<GexCandle> quote_sampled_candles(std::vector<chart::PricePoint> samples, std::optional<double> live_quote,
                                             int64_t now_ms, std::string_view tf) {
  if (live_quote) samples.push_back({now_ms, *live_quote});
  std::erase_if(samples, [now_ms](const chart::PricePoint& p) { return p.t_ms <= now_ms - 86'400'000 || p.t_ms > now_ms; });
  const int64_t width = std::min<int64_t>(gex_tf_seconds(tf), 3600);
  std::vector<GexCandle> out;
  for (const chart::Candle& c : chart::prices_to_candles(std::move(samples), width * 1000))
    out.push_back({gex_floor_div(c.t_ms, 1000), c.open, c.high, c.low, c.close});
  keep_newest(out);
  return out;
}

std::optional<DevicePrices> device_prices_since(const ChartSources* sources,
                                                std::string_view symbol, int64_t start_ms) {
  std::optional<charts::AfterHoursLine> line =
      charts::device_level_since_note(sources, symbol, start_ms);
  if (!line || line->points.empty()) return std::nullopt;
  return DevicePrices{std::move(line->points), std::move(line->note_en), std::move(line->note_ar)};
}

ExtendedCandles gex_live_extension(std::vector<GexCandle> candles, std::string_view tf, Lang lang,
                                   const std::optional<DevicePrices>& since) {
  ExtendedCandles out{std::move(candles), std::nullopt};
  if (tf == "D" || out.candles.empty() || !since) return out;
  const int64_t width = gex_tf_seconds(tf);
  const int64_t end_ms = (out.candles.back().time + width) * 1000;
  size_t added = 0;
  for (const chart::Candle& c : chart::prices_to_candles(since->points, width * 1000)) {
    if (c.t_ms < end_ms) continue;
    out.candles.push_back({gex_floor_div(c.t_ms, 1000), gex_cents(c.open), gex_cents(c.high), gex_cents(c.low),
                           gex_cents(c.close)});
    ++added;
  }
  if (added == 0) return out;
  keep_newest(out.candles);
  out.note = lang == Lang::ar ? since->note_ar : since->note_en;
  return out;
}

std::vector<GexEventMark> gex_iv_spike_flags(const Answers& answers, const PaneParams& params,
                                             std::string_view symbol, int64_t base) {
  if (pane_view::param_text(params, "ivflags") != "on") return {};
  const GexIvPeaks* peaks =
      ready_answer<GexIvPeaks>(answers, "/api/iv-tracking/tv/spikes?symbol=" + std::string(symbol) + "&lookback=730d");
  if (!peaks) return {};
  std::vector<GexEventMark> out;
  out.reserve(peaks->peaks.size());
  for (size_t i = 0; i < peaks->peaks.size(); ++i) {
    const IvPeak& p = peaks->peaks[i];
    out.push_back({fmt::format("IV spike · {:.1f}", p.iv), p.t_ms, ui::Color::rgb8(255, 152, 0),
                   base + 1'000'000 + int64_t(i), 1.0f, 2});
  }
  return out;
}

charts::LevelBuckets workspace_level_markers(const GexChainLevels& lv) {
  const ui::Color amber = ui::Color::rgb8(255, 183, 77), teal = ui::Color::rgb8(77, 208, 196),
                  salmon = ui::Color::rgb8(255, 138, 133), grey = ui::Color::rgb8(178, 181, 190),
                  blue = ui::Color::rgb8(66, 165, 245);
  std::vector<charts::LevelLineSpec> lines = {
      {lv.gamma_flip, "GF", amber, false},    {lv.zero_gamma, "ZG", amber, true},
      {lv.call_wall, "CW", teal, false},      {lv.put_wall, "PW", salmon, false},
      {lv.vol_gamma_flip, "VGF", grey, true}, {lv.vol_max, "VMAX", blue, false},
      {lv.vol_min, "VMIN", blue, true},
  };
  for (charts::LevelLineSpec& m : charts::next_wall_markers(lv.call_secondary, lv.put_secondary))
    lines.push_back(std::move(m));
  return charts::level_chip_groups(lines, lv.spot, 0.015);
}

}  // namespace kova::tools::realtime_gex
