#include "native/src/tools/realtime_gex/panels/net_drift_panel.h"

#include <algorithm>
#include <cmath>
#include <compare>

#include <fmt/format.h>

#include "core/greeks/strike_flow.h"
#include "core/tapeq/bars.h"
#include "core/time/market_calendar.h"
#include "native/src/charts/gex_marks.h"
#include "native/src/tools/realtime_gex/answers/gex_answers.h"
#include "native/src/tools/realtime_gex/reads/read_paths.h"

namespace kova::tools::realtime_gex {

namespace {

constexpr ui::Color kDriftTeal = ui::Color::rgb8(77, 208, 196);
constexpr ui::Color kDriftSalmon = ui::Color::rgb8(255, 138, 133);
constexpr ui::Color kDriftBlue = ui::Color::rgb8(66, 165, 245);
constexpr ui::Color kDriftGex = ui::Color::rgb8(121, 134, 203);

std::pair<double, double> drift_point(const DriftPoint& p, double value) { return {ny_chart_x(p.t_ms), value}; }

}  // namespace

double ny_chart_x(double utc_ms) {
  const int64_t s = charts::saturating_int64(std::floor(utc_ms / 1000.0));
  return utc_ms + static_cast<double>(ny_utc_offset(s)) * 1000.0;
}

std::string format_signed_dollars(double amount) {
  const std::string sign = amount < 0 ? "\u2212" : "";
  const double a = std::abs(amount);
  if (a >= 1e9) return fmt::format("{}${:.2f}bn", sign, a / 1e9);
  if (a >= 1e6) return fmt::format("{}${:.1f}M", sign, a / 1e6);
  if (a >= 1e3) return fmt::format("{}${:.0f}K", sign, a / 1e3);
  return fmt::format("{}${:.0f}", sign, a);
}

std::pair<int64_t, int64_t> net_drift_session_window(int64_t day) {
  const int64_t open = gex_session_open_ms(day);
  return {open, open + 23'400'000};
}

std::optional<std::vector<DriftPoint>> net_drift_session_series(const Answers& answers, std::string_view symbol,
                                                                std::optional<int64_t> tape_day) {
  if (!tape_day || gex_non_option_member(symbol)) return std::nullopt;
  const std::vector<ReadRequest> reads = net_drift_session_reads(symbol);
  if (reads.empty()) return std::nullopt;
  std::vector<const tapeq::BarsAnswer*> bars;
  for (const ReadRequest& r : reads) {
    const tapeq::BarsAnswer* a = ready_answer<tapeq::BarsAnswer>(answers, r.path);
    if (!a) return std::nullopt;
    bars.push_back(a);
  }
  const auto [open, close] = net_drift_session_window(*tape_day);
  return net_drift_window_sum(bars, open, close);
}

SessionCaption net_drift_session_caption(int64_t open_ms, int64_t close_ms, int64_t now_ms, bool stream_ok,
                                         bool arabic) {
  static constexpr std::string_view kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const int64_t s = open_ms >= 0 ? open_ms / 1000 : -((-open_ms + 999) / 1000);
  const int64_t local = s + ny_utc_offset(s);
  const int64_t day = local >= 0 ? local / 86'400 : -((-local + 86'399) / 86'400);
  const CivilDate date = civil_from_days(day);
  const std::string date_text =
      fmt::format("{} {} {}", kDays[weekday_of_day(day)], date.day, kMonths[(date.month - 1) % 12]);
  SessionCaption c;
  if (now_ms < open_ms) c.status = arabic ? "\u0642\u0628\u0644 \u0627\u0644\u0627\u0641\u062a\u062a\u0627\u062d" : "before the open";
  else if (now_ms < close_ms) c.status = arabic ? "\u0627\u0644\u0634\u0631\u064a\u0637 \u0627\u0644\u0645\u0628\u0627\u0634\u0631" : "live tape";
  else c.status = (arabic ? "\u0627\u0644\u062c\u0644\u0633\u0629 \u0627\u0644\u0623\u062e\u064a\u0631\u0629 \u00b7 " : "last session \u00b7 ") + date_text;
  if (stream_ok) c.note = "Reading the day summary for " + date_text + "...";
  else if (now_ms < close_ms) c.note = "No option flow yet for this session.";
  else c.note = "No option flow on this device for " + date_text + ".";
  return c;
}

std::optional<NetDriftPanel> net_drift_panel_content(const Answers& answers, std::string_view symbol,
                                                     const GexNetDrift* drift, std::optional<int64_t> tape_day,
                                                     int64_t now_ms, bool stream_ok, bool arabic) {
  const std::optional<std::vector<DriftPoint>> series = net_drift_session_series(answers, symbol, tape_day);
  if (!series || !tape_day) return std::nullopt;
  const auto [open, close] = net_drift_session_window(*tape_day);
  const SessionCaption caption = net_drift_session_caption(open, close, now_ms, stream_ok, arabic);
  const double calls = series->empty() ? 0 : series->back().calls;
  const double puts = series->empty() ? 0 : series->back().puts;
  const double net = calls - puts;
  NetDriftPanel p;
  p.title = arabic ? "\u0635\u0627\u0641\u064a \u0627\u0644\u0627\u0646\u062c\u0631\u0627\u0641" : "NET DRIFT";
  p.subtitle = std::string(symbol) + " \u00b7 " + caption.status;
  p.net_text = format_signed_dollars(net);
  p.net_colour = net >= 0 ? kDriftTeal : kDriftSalmon;
  DriftSeries c{"Calls", kDriftTeal, {}}, q{"Puts", kDriftSalmon, {}}, n{"Net", kDriftBlue, {}};
  for (const DriftPoint& pt : *series) {
    c.points.push_back(drift_point(pt, pt.calls));
    q.points.push_back(drift_point(pt, pt.puts));
    n.points.push_back(drift_point(pt, pt.calls - pt.puts));
  }
  p.chart = {std::move(c), std::move(q), std::move(n)};
  p.note = caption.note;
  p.legend = {{"\u25cf " + std::string(arabic ? "\u0627\u0644\u0635\u0627\u0641\u064a" : "Net") + " " + format_signed_dollars(net), kDriftBlue},
              {"\u25cf " + std::string(arabic ? "\u0643\u0648\u0644" : "Calls") + " " + format_signed_dollars(calls), kDriftTeal},
              {"\u25cf " + std::string(arabic ? "\u0628\u0648\u062a" : "Puts") + " " + format_signed_dollars(puts), kDriftSalmon}};
  if (drift) {
    auto shifted = [](const std::vector<charts::TimedValue>& pts) {
      std::vector<std::pair<double, double>> out;
      for (const charts::TimedValue& v : pts) out.emplace_back(ny_chart_x(v.t_ms), v.value);
      return out;
    };
    if (drift->price.size() > 1) p.price = DriftSeries{"Price", ui::Color::rgb8(178, 181, 190), shifted(drift->price)};
    if (drift->net_gex.size() > 1) {
      p.net_gex = DriftSeries{"Net GEX", kDriftGex, shifted(drift->net_gex)};
      p.net_gex_text = "\u25cf " + std::string(arabic ? "\u0635\u0627\u0641\u064a GEX" : "Net GEX") + " " +
                       format_signed_dollars(drift->net_gex.back().value);
    }
    p.moves = drift->moves;
  }
  return p;
}

}  // namespace kova::tools::realtime_gex
