#include "native/src/charts/price_relation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/family/families.h"
#include "core/market/market_kind.h"
#include "core/ticker/canonical_ticker.h"
#include "core/time/date_text.h"
#include "core/time/market_calendar.h"
#include "native/src/charts/chart_sources.h"

namespace kova::charts {

namespace price_relation_detail {

bool stream_fresh(const ChartSources* sources) {
  return chart_replay_position_ms(sources).has_value() || chart_live_stream_recent(sources);
}

double age_s(int64_t now_ms, int64_t t_ms) { return double(std::max<int64_t>(now_ms - t_ms, 0)) / 1000.0; }

// HH:MM New York of `t_ms`.
std::string ny_hh_mm(int64_t t_ms) {
  const int64_t s = t_ms / 1000 - (t_ms % 1000 < 0 ? 1 : 0);
  const int64_t local = ((s + ny_utc_offset(s)) % 86'400 + 86'400) % 86'400;
  char out[8];
  std::snprintf(out, sizeof out, "%02d:%02d", int(local / 3600), int(local % 3600 / 60));
  return out;
}

// The futures root backing an option-chain member with a fixed ratio.
std::optional<std::string> relation_root(std::string_view symbol) {
  const FamilyLookup f = family_of_ticker(symbol);
  if (f.kind != MemberKind::Options || !f.ratio || !f.family || !f.family->futures_root) return std::nullopt;
  return std::string(*f.family->futures_root);
}

}  // namespace price_relation_detail

TickerPrice symbol_quote_for_levels(const ChartSources* sources, std::string_view symbol,
                                    int64_t now_ms) {
  namespace d = price_relation_detail;
  TickerPrice out;
  const std::optional<SymbolQuote> q = chart_quote(sources, symbol);
  if (!q) return out;
  out.price = q->price;
  out.age_s = d::age_s(now_ms, q->time);
  out.live = q->state == 0;
  out.from_reference = q->source == "reference";
  // The market record's close, as the resolved quote carries it.
  if (!d::stream_fresh(sources) && q->source == "close" && q->close_date) {
    out.close_date = *q->close_date;
    out.close = q->price;
    out.close_ms = q->time;
  }
  return out;
}

std::optional<FuturesReference> family_reference_quote(const ChartSources* sources,
                                                       std::string_view root, int64_t now_ms) {
  const std::optional<SymbolQuote> q = chart_quote(sources, root);
  if (!q) return std::nullopt;
  FuturesReference r;
  r.symbol = q->symbol.empty() ? std::string(root) : q->symbol;
  r.price = q->price;
  r.age_s = price_relation_detail::age_s(now_ms, q->time);
  r.live = q->state == 0 && q->source == "futures";
  if (q->change_basis == "prior settle" && q->prev_close) r.settle = *q->prev_close;
  return r;
}

std::optional<PriceBasis> family_price_relation_now(const ChartSources* sources,
                                                    std::string_view symbol, int64_t now_ms,
                                                    bool arabic) {
  std::optional<FuturesReference> reference;
  if (const std::optional<std::string> root = price_relation_detail::relation_root(symbol))
    reference = family_reference_quote(sources, *root, now_ms);
  return family_price_relation(symbol, symbol_quote_for_levels(sources, symbol, now_ms), reference,
                               now_ms, arabic);
}

PriceRelationInputs symbol_price_relation_inputs(const ChartSources* sources,
                                                 std::string_view symbol, bool fallback,
                                                 double fallback_price,
                                                 std::optional<double> daily_ratio,
                                                 int64_t now_ms) {
  PriceRelationInputs in;
  const bool fresh = price_relation_detail::stream_fresh(sources);
  const TickerPrice q = symbol_quote_for_levels(sources, symbol, now_ms);
  const bool quoted = q.price && !fresh && q.live;
  in.live = quoted || (fallback && !fresh);
  in.price = quoted ? *q.price : fallback_price;
  if (q.close_date) {
    in.has_close = true;
    in.close_price = q.close;
    in.close_day = parse_date_epoch_day(*q.close_date);
  } else if (const std::optional<PriceBasis> rel =
                 family_price_relation_now(sources, symbol, now_ms, false);
             rel && rel->state == "close") {
    in.has_close = true;
    in.close_price = rel->price;
  }
  in.given_ratio = daily_ratio;
  return in;
}

chart::EtfScaleInputs etf_scale_inputs(const PriceRelationInputs& in) {
  chart::EtfScaleInputs out;
  if (in.live && std::isfinite(in.price) && in.price > 0) out.live_price = in.price;
  out.known_relation = in.given_ratio;
  if (in.has_close) {
    out.official_close = in.close_price;
    out.close_match = in.close_day ? chart::CloseMatch::RthBarOfDay : chart::CloseMatch::LatestBar;
    out.close_day = in.close_day.value_or(0);
  }
  return out;
}

std::optional<AfterHoursLine> device_level_since_note(const ChartSources* sources,
                                                      std::string_view symbol, int64_t start_ms) {
  namespace d = price_relation_detail;
  const int64_t now = chart_now_ms(sources);
  if (symbol_market_kind(symbol) != SymbolMarket::UsEquity) return std::nullopt;
  if (symbol_session_state(symbol, now).key == "open" || d::stream_fresh(sources))
    return std::nullopt;
  AfterHoursLine line;
  // The estimate from the family's futures.
  if (const std::optional<std::string> root = d::relation_root(symbol)) {
    const TickerPrice own = symbol_quote_for_levels(sources, symbol, now);
    const std::optional<FuturesReference> ref = family_reference_quote(sources, *root, now);
    if (const std::optional<CloseRelation> rel = family_relation_at(symbol, own, ref, now)) {
      const int64_t since = std::max(ny_1800_of_day_ms(rel->close_ms), start_ms);
      for (const chart::PricePoint& p :
           chart_market_prices(sources, canonical_ticker(*root)).points)
        if (p.t_ms > since && p.t_ms <= now) line.points.push_back({p.t_ms, p.price * rel->close_ratio});
      if (const std::optional<SymbolQuote> rq = chart_quote(sources, *root); rq && rq->state == 0)
        line.points.push_back({now, rq->price * rel->close_ratio});
      std::stable_sort(line.points.begin(), line.points.end(),
                       [](const chart::PricePoint& a, const chart::PricePoint& b) { return a.t_ms < b.t_ms; });
      if (!line.points.empty()) {
        const std::string hhmm = d::ny_hh_mm(line.points.front().t_ms);
        const std::string en = short_date_label(rel->close_date, false).value_or(rel->close_date);
        const std::string ar = short_date_label(rel->close_date, true).value_or(rel->close_date);
        line.note_en = "then est. from the future since " + hhmm + " NY (" + rel->reference_symbol + " × the " + en +
                       " close / settle ratio)";
        line.note_ar = "ثم مقدَّر من العقد الآجل منذ " + hhmm + " بتوقيت نيويورك (" + rel->reference_symbol +
                       " × نسبة إغلاق " + ar + " إلى التسوية)";
        line.kind = "estimate";
        return line;
      }
    }
  }
  // This device's own level.
  for (const chart::PricePoint& p : chart_market_prices(sources, canonical_ticker(symbol)).points)
    if (p.t_ms > start_ms && p.t_ms <= now) line.points.push_back(p);
  if (line.points.empty()) return std::nullopt;
  std::stable_sort(line.points.begin(), line.points.end(),
                   [](const chart::PricePoint& a, const chart::PricePoint& b) { return a.t_ms < b.t_ms; });
  const std::string hhmm = d::ny_hh_mm(line.points.front().t_ms);
  line.note_en = "then this device's own level since " + hhmm + " NY (watched here; gaps where it was not)";
  line.note_ar = "ثم مستوى هذا الجهاز منذ " + hhmm + " بتوقيت نيويورك (رُصد هنا؛ فجوات حيث لم يُرصد)";
  line.kind = "watched";
  return line;
}

}  // namespace kova::charts
