#include "core/chart/etf_proxy.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <boost/json/value.hpp>

#include "core/family/families.h"
#include "core/text/symbol_text.h"
#include "core/text/white_space.h"
#include "core/time/market_calendar.h"

namespace kova::chart {

namespace etf_proxy_detail {

std::optional<double> json_number(const boost::json::value* v) {
  if (!v) return std::nullopt;
  if (v->is_double()) return v->get_double();
  if (v->is_int64()) return static_cast<double>(v->get_int64());
  if (v->is_uint64()) return static_cast<double>(v->get_uint64());
  return std::nullopt;
}

// Seconds below 1e11, milliseconds above; saturating.
int64_t bar_time_ms(double t) {
  const double ms = t > 1e11 ? t : t * 1000.0;
  if (std::isnan(ms)) return 0;
  if (ms >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (ms <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(ms);
}

bool factor_ok(double f, const std::optional<FixedRatio>& fixed) {
  if (!std::isfinite(f) || !(f > 0)) return false;
  if (!fixed) return true;
  return f > (1 - fixed->band) * fixed->ratio && f < (1 + fixed->band) * fixed->ratio;
}

int64_t ny_second_of_day(int64_t t_ms) {
  const int64_t s = t_ms / 1000 - (t_ms % 1000 < 0 ? 1 : 0);
  const int64_t local = s + ny_utc_offset(s);
  return ((local % 86'400) + 86'400) % 86'400;
}

}  // namespace etf_proxy_detail

std::string etf_clean_symbol(std::string_view symbol) {
  std::string_view s = trim_white_space(symbol);
  while (!s.empty() && s.front() == '$') s.remove_prefix(1);
  while (s.size() >= 2 && s.substr(s.size() - 2) == ".X") s.remove_suffix(2);
  return ascii_upper_text(s);
}

std::string etf_proxy_symbol(std::string_view symbol) {
  std::string s = etf_clean_symbol(symbol);
  if (s == "SPX" || s == "SPXW" || s == "XSP") return "SPY";
  if (s == "NDX" || s == "NDXP") return "QQQ";
  if (s == "RUT" || s == "RUTW") return "IWM";
  return s;
}

bool bars_come_from_etf(std::string_view symbol) {
  const std::string s = etf_clean_symbol(symbol);
  return etf_proxy_symbol(s) != s;
}

std::string_view index_of_weekly_root(std::string_view root) {
  if (root == "SPXW") return "SPX";
  if (root == "NDXP") return "NDX";
  if (root == "RUTW") return "RUT";
  if (root == "VIXW") return "VIX";
  return root;
}

std::optional<std::pair<std::string, std::string>> etf_scale_bars_path(std::string_view symbol, int64_t day) {
  if (!bars_come_from_etf(symbol)) return std::nullopt;
  const std::string ticker(index_of_weekly_root(family_of_ticker(etf_clean_symbol(symbol)).ticker));
  const std::string date = day_text(day);
  const auto path = [&](std::string_view s) {
    return "/api/historical/equity-bars?symbol=" + std::string(s) + "&interval=1d&from=" + date + "&ref=scale";
  };
  return std::make_pair(path(ticker), path(etf_proxy_symbol(symbol)));
}

std::vector<DailyClose> parse_bars_answer(const boost::json::value& answer) {
  namespace d = etf_proxy_detail;
  std::vector<DailyClose> out;
  const boost::json::object* o = answer.if_object();
  const boost::json::value* bars = o ? o->if_contains("bars") : nullptr;
  if (!bars || !bars->is_array()) return out;
  for (const boost::json::value& e : bars->get_array()) {
    const boost::json::object* b = e.if_object();
    if (!b) continue;
    const std::optional<double> t = d::json_number(b->if_contains("t"));
    const std::optional<double> c = d::json_number(b->if_contains("c"));
    if (!t || !c || !std::isfinite(*t) || !std::isfinite(*c) || !(*c > 0)) continue;
    out.push_back({ny_day_from_ms(d::bar_time_ms(*t)), *c});
  }
  std::stable_sort(out.begin(), out.end(), [](const DailyClose& a, const DailyClose& b) { return a.day < b.day; });
  out.erase(std::unique(out.begin(), out.end(), [](const DailyClose& a, const DailyClose& b) { return a.day == b.day; }),
            out.end());
  return out;
}

std::optional<FixedRatio> etf_price_ratio(std::string_view symbol) {
  const FamilyLookup a = family_of_ticker(etf_clean_symbol(symbol));
  const FamilyLookup b = family_of_ticker(etf_proxy_symbol(symbol));
  if (!a.family || !b.family || !a.ratio || !b.ratio || !(*b.ratio > 0)) return std::nullopt;
  if (!family_equal(*a.family, *b.family)) return std::nullopt;
  return FixedRatio{*a.ratio / *b.ratio, a.family->band};
}

std::optional<double> last_rth_bar_on_day(const std::vector<PricePoint>& points, int64_t day) {
  for (auto it = points.rbegin(); it != points.rend(); ++it) {
    if (ny_day_from_ms(it->t_ms) != day || !(it->price > 0)) continue;
    const int64_t sod = etf_proxy_detail::ny_second_of_day(it->t_ms);
    if (sod >= 34'200 && sod < 57'600) return it->price;
  }
  for (auto it = points.rbegin(); it != points.rend(); ++it)
    if (ny_day_from_ms(it->t_ms) == day && it->price > 0) return it->price;
  return std::nullopt;
}

EtfScale etf_bar_scale(std::string_view symbol, std::optional<PricePoint> etf_latest,
                       const std::vector<PricePoint>& etf_points, const EtfScaleInputs& in, int64_t now_ms) {
  namespace d = etf_proxy_detail;
  if (!bars_come_from_etf(symbol)) return {EtfScaleStatus::NotFromEtf, EtfScaleSource::Live, 0};
  const std::optional<FixedRatio> fixed = etf_price_ratio(symbol);
  if (in.live_price && std::isfinite(*in.live_price) && *in.live_price > 0 && etf_latest &&
      etf_latest->price > 0 && now_ms - etf_latest->t_ms <= 1'200'000) {
    const double f = *in.live_price / etf_latest->price;
    if (d::factor_ok(f, fixed)) return {EtfScaleStatus::Found, EtfScaleSource::Live, f};
  }
  if (in.close_match != CloseMatch::None && std::isfinite(in.official_close) && in.official_close > 0) {
    std::optional<double> etf;
    if (in.close_match == CloseMatch::RthBarOfDay) etf = last_rth_bar_on_day(etf_points, in.close_day);
    else if (etf_latest) etf = etf_latest->price;
    if (etf && *etf > 0) {
      const double f = in.official_close / *etf;
      if (d::factor_ok(f, fixed)) return {EtfScaleStatus::Found, EtfScaleSource::Close, f};
    }
  }
  if (in.known_relation && d::factor_ok(*in.known_relation, fixed))
    return {EtfScaleStatus::Found, EtfScaleSource::Known, *in.known_relation};
  return {EtfScaleStatus::None, EtfScaleSource::Live, 0};
}

std::string no_candles_notice(std::string_view symbol, bool arabic) {
  const std::string s = family_of_ticker(etf_clean_symbol(symbol)).ticker;
  const std::string e = etf_proxy_symbol(symbol);
  if (arabic)
    return "لا شموع: شموع " + s + " تأتي من الصندوق " + e + "، ولا يتوفر بعد سعر لـ " + s +
           " ولا إغلاق رسمي لوضعها على مقياسه، فلا تُرسم أشرطة " + e + " باسم " + s + ".";
  return "No candles: " + s + "'s bars come from its ETF " + e + ", and there is no " + s +
         " price or official close yet to put them on its scale, so " + e + "'s bars are not drawn as " + s + ".";
}

std::vector<Candle> prices_to_candles(std::vector<PricePoint> points, int64_t width_ms) {
  std::vector<Candle> out;
  if (width_ms <= 0) return out;
  std::erase_if(points, [](const PricePoint& p) { return !std::isfinite(p.price) || !(p.price > 0); });
  std::stable_sort(points.begin(), points.end(), [](const PricePoint& a, const PricePoint& b) { return a.t_ms < b.t_ms; });
  for (const PricePoint& p : points) {
    const int64_t q = p.t_ms / width_ms - (p.t_ms % width_ms < 0 ? 1 : 0);
    const int64_t start = q * width_ms;
    if (!out.empty() && out.back().t_ms == start) {
      Candle& c = out.back();
      c.high = std::max(c.high, p.price);
      c.low = std::min(c.low, p.price);
      c.close = p.price;
    } else {
      out.push_back({start, p.price, p.price, p.price, p.price});
    }
  }
  return out;
}

}  // namespace kova::chart
