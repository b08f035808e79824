#include "native/src/tools/realtime_gex/answers/gex_answers.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/json/fields.h"
#include "core/text/symbol_text.h"
#include "core/text/utf8.h"
#include "native/src/charts/gex_marks.h"

namespace kova::tools::realtime_gex {

namespace {

std::optional<double> gex_value_number(const boost::json::value& v) {
  double x = 0;
  if (v.is_double()) x = v.get_double();
  else if (v.is_int64()) x = static_cast<double>(v.get_int64());
  else if (v.is_uint64()) x = static_cast<double>(v.get_uint64());
  else if (v.is_string()) {
    const std::optional<double> t = parse_float_text(std::string_view(v.get_string()));
    if (!t) return std::nullopt;
    x = *t;
  } else {
    return std::nullopt;
  }
  if (!std::isfinite(x)) return std::nullopt;
  return x;
}

std::optional<double> gex_item_number(const boost::json::value& arr_item) { return gex_value_number(arr_item); }

}  // namespace

std::optional<double> gex_field_number(const boost::json::value& object, std::string_view key) {
  const boost::json::object* o = object.if_object();
  const boost::json::value* v = o ? o->if_contains(key) : nullptr;
  return v ? gex_value_number(*v) : std::nullopt;
}

std::optional<PriceBar> next_price_bar(const boost::json::value& item) {
  if (!item.is_object()) return std::nullopt;
  const std::optional<double> t = gex_field_number(item, "t"), o = gex_field_number(item, "o"),
                              h = gex_field_number(item, "h"), l = gex_field_number(item, "l"),
                              c = gex_field_number(item, "c");
  if (!t || !o || !h || !l || !c || *c == 0) return std::nullopt;
  return PriceBar{charts::saturating_int64(*t / 1000.0), *o, *h, *l, *c};
}

std::vector<PriceBar> collect_price_bars(const boost::json::value& answer) {
  std::vector<PriceBar> out;
  for (const boost::json::value& item : json_field_array(answer, "bars"))
    if (std::optional<PriceBar> b = next_price_bar(item)) out.push_back(*b);
  std::stable_sort(out.begin(), out.end(), [](const PriceBar& a, const PriceBar& b) { return a.time < b.time; });
  return out;
}

std::optional<LargePrint> next_largest_print(const boost::json::value& item, bool zero_dte) {
  const std::optional<double> dte = gex_field_number(item, "DTE");
  if (zero_dte && !(item.is_object() && dte && *dte == 0)) return std::nullopt;
  LargePrint p;
  std::string side = json_field_text(item, "Bid_Ask");
  if (side.empty()) side = json_field_text(item, "Side");
  side = ascii_lower_text(side);
  p.side = side == "ask" ? "BUY" : side == "bid" ? "SELL" : "MIX";
  p.call = ascii_upper_text(json_field_text(item, "Option Type")).starts_with("C");
  p.strike = json_first_number(item, {"Strike"});
  p.volume = json_first_number(item, {"Volume"});
  p.premium = json_first_number(item, {"Premium"});
  p.dte = dte;
  p.expiry = std::string(utf8_first_chars(json_field_text(item, "Expiry Date"), 10));
  return p;
}

std::vector<LargePrint> collect_largest_prints(const boost::json::value& answer, bool zero_dte) {
  std::vector<LargePrint> out;
  for (const boost::json::value& item : json_field_array(answer, "data"))
    if (std::optional<LargePrint> p = next_largest_print(item, zero_dte)) out.push_back(std::move(*p));
  std::stable_sort(out.begin(), out.end(),
                   [](const LargePrint& a, const LargePrint& b) { return a.premium > b.premium; });
  charts::truncate_to_nine(out);
  return out;
}

GexIvTracker read_iv_tracker(const boost::json::value& a) {
  GexIvTracker t;
  t.spot = gex_field_number(a, "spot");
  t.iv = gex_field_number(a, "iv");
  t.iv_rank = gex_field_number(a, "iv_rank");
  t.rv_intraday = gex_field_number(a, "rv_intraday");
  t.hv10 = gex_field_number(a, "hv10");
  t.hv20 = gex_field_number(a, "hv20");
  t.hv30 = gex_field_number(a, "hv30");
  t.gap_hv20 = gex_field_number(a, "gap_hv20");
  t.fc_1d = gex_field_number(a, "fc_1d");
  t.fc_5d = gex_field_number(a, "fc_5d");
  t.fc_22d = gex_field_number(a, "fc_22d");
  t.spike_prob = gex_field_number(a, "spike_prob");
  t.net_gex_bn = gex_field_number(a, "net_gex_bn");
  t.spike_threshold = gex_field_number(a, "spike_threshold");
  t.gex_regime = to_lower_text(json_field_text(a, "gex_regime"));
  // A JSON true is not a number: the platform sends 1 when a spike is live.
  const std::optional<double> live = gex_field_number(a, "spike_live");
  t.spike_live = live && *live >= 1;
  return t;
}

std::vector<IvHistoryPoint> zip_iv_history(const boost::json::value& answer) {
  const std::span<const boost::json::value> t = json_field_array(answer, "t");
  const std::span<const boost::json::value> iv = json_field_array(answer, "iv");
  const std::span<const boost::json::value> rv = json_field_array(answer, "rv_intraday");
  std::vector<IvHistoryPoint> out;
  out.reserve(t.size());
  for (size_t i = 0; i < t.size(); ++i) {
    if (!t[i].is_number()) continue;
    IvHistoryPoint p;
    p.time = charts::saturating_int64(t[i].to_number<double>());
    if (i < iv.size() && iv[i].is_number()) p.iv = iv[i].to_number<double>();
    if (i < rv.size() && rv[i].is_number()) p.rv_intraday = rv[i].to_number<double>();
    out.push_back(p);
  }
  return out;
}

std::optional<IvPeak> next_iv_peak(const boost::json::value& item) {
  const boost::json::object* o = item.if_object();
  if (!o) return std::nullopt;
  const boost::json::value* ts = o->if_contains("peak_ts");
  if (!ts) ts = o->if_contains("start_ts");
  const std::optional<int64_t> t = charts::mark_time_ms(ts);
  const boost::json::value* iv = o->if_contains("peak_iv");
  const std::optional<double> peak = iv ? gex_item_number(*iv) : std::nullopt;
  if (!t || !peak) return std::nullopt;
  return IvPeak{*t, *peak};
}

GexIvPeaks read_iv_peaks(const boost::json::value& answer) {
  GexIvPeaks out;
  for (const boost::json::value& item : json_field_array(answer, "events"))
    if (std::optional<IvPeak> p = next_iv_peak(item)) out.peaks.push_back(*p);
  return out;
}

GexNetDrift read_net_drift(const boost::json::value& answer) {
  GexNetDrift out;
  const boost::json::object* o = answer.if_object();
  const boost::json::value* series = o ? o->if_contains("series") : nullptr;
  const std::span<const boost::json::value> times =
      series ? json_field_array(*series, "t") : std::span<const boost::json::value>();
  const std::span<const boost::json::value> shifts = json_field_array(answer, "shifts");
  std::vector<charts::LevelMark> marks;
  size_t pos = 0;
  while (std::optional<charts::LevelMark> m = charts::read_level_marks(shifts, &pos)) marks.push_back(std::move(*m));
  std::stable_sort(marks.begin(), marks.end(),
                   [](const charts::LevelMark& a, const charts::LevelMark& b) { return a.t_ms > b.t_ms; });
  for (size_t i = 0; i < marks.size() && i < 3; ++i) out.moves.push_back(std::move(marks[i].label));
  out.price = charts::series_with_times(series, times, "price");
  out.net_gex = charts::series_with_times(series, times, "net_gex");
  return out;
}

}  // namespace kova::tools::realtime_gex
