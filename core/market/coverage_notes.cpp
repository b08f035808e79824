#include "core/market/coverage_notes.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/market/market_kind.h"
#include "core/text/number_text.h"
#include "core/time/int_math.h"
#include "core/time/market_calendar.h"

namespace kova {

namespace {

using time_math::floor_div;
using time_math::floor_mod;

// now - then, at least 0, without overflow for a sentinel time.
uint64_t age_since(int64_t now, int64_t then) {
  __int128 d = static_cast<__int128>(now) - then;
  return d <= 0 ? 0 : static_cast<uint64_t>(d);
}

int64_t close_tod(int64_t day) { return is_us_half_day(day) ? 46800 : 57600; }

std::string fmt_t(std::string_view en, std::string_view ar, bool arabic, auto&&... args) {
  return fmt::format(fmt::runtime(arabic ? ar : en), args...);
}

constexpr uint8_t kNotWatched[3] = {149, 152, 161};
constexpr uint8_t kQuiet[3] = {178, 181, 190};
constexpr uint8_t kTeal[3] = {77, 208, 196};
constexpr uint8_t kOrange[3] = {255, 152, 0};

CoverageNote coloured(std::string text, const uint8_t (&rgb)[3]) {
  CoverageNote n;
  n.text = std::move(text);
  std::copy(rgb, rgb + 3, n.rgb);
  return n;
}

}  // namespace

std::string session_span_text(const SessionSpan& span, bool complete, bool arabic) {
  if (span.kind == SpanKind::overnight_only)
    return fmt_t("the overnight session since {} NY (no regular session in it)",
                 "الجلسة الليلية منذ {} بتوقيت نيويورك (لا تتضمن الجلسة العادية)", arabic,
                 fmt_hhmm_ny(span.overnight_start_ms));
  if (span.from_open) {
    std::string suffix;
    if (span.kind == SpanKind::regular_and_overnight)
      suffix = fmt_t(", with the overnight session since {} NY", "، مع الجلسة الليلية منذ {}",
                     arabic, fmt_hhmm_ny(span.overnight_start_ms));
    if (complete)
      return fmt_t("today's regular session, complete from 09:30{}",
                   "جلسة اليوم العادية، كاملة من 09:30{}", arabic, suffix);
    return fmt_t("today's regular session from 09:30{}", "جلسة اليوم العادية من 09:30{}", arabic,
                 suffix);
  }
  return fmt_t("today's regular session since {} NY only (the server had only part of it)",
               "جلسة اليوم العادية منذ {} بتوقيت نيويورك فقط (لدى الخادم جزء منها)", arabic,
               fmt_hhmm_ny(span.regular_start_ms));
}

std::string day_summary_coverage_note(const tape::DaySummaryCover& summary, int64_t now_ms,
                                      bool arabic) {
  int64_t d = ny_wall_time(summary.to_ms).day;
  std::string t_end = fmt_hhmm_ny(summary.to_ms);
  SessionSpan span;
  span.overnight_start_ms = summary.from_ms;
  span.regular_start_ms = summary.from_ms;
  int64_t open_d = ny_wall_instant_ms(d, 34200);
  bool reaches = is_us_trading_day(d) && summary.from_ms < ny_wall_instant_ms(d, close_tod(d)) &&
                 open_d < summary.to_ms;
  if (reaches) {
    span.from_open = summary.from_ms <= open_d;
    span.kind = summary.from_ms < ny_wall_instant_ms(d, 30600) ? SpanKind::regular_and_overnight
                                                          : SpanKind::regular_only;
  }
  std::string span_text = session_span_text(span, summary.kind == 1, arabic);
  std::string_view source =
      arabic ? "من ملخص الخادم (مجاميع)" : "from the server's day summary (totals)";
  std::string base = fmt_t("{} to {} NY {}", "{} حتى {} {}", arabic, span_text, t_end, source);

  NyWallTime now = ny_wall_time(now_ms);
  enum { before_open, in_session, after_close, after_hours } place;
  int64_t close = close_tod(now.day);
  if (!is_us_trading_day(now.day))
    place = after_hours;
  else if (now.tod < 34200)
    place = before_open;
  else if (now.tod < close)
    place = in_session;
  else if (now.tod < 20 * 3600 + 15 * 60)
    place = after_close;
  else
    place = after_hours;
  std::string close_text = fmt::format("{:02}:{:02}", close / 3600, close % 3600 / 60);
  bool today = d == now.day;
  if (!reaches) {
    if (!today || place == after_hours) return base;
    if (place == before_open)
      return base + (arabic ? "؛ تفتح الجلسة العادية 09:30" : "; the regular session opens at 09:30");
    std::string suffix;
    if (place == after_close)
      suffix = fmt_t(" to its {} close", " حتى الإغلاق {}", arabic, close_text);
    return fmt_t(
        "today's regular session recorded on this device from 09:30{}; before it the overnight "
        "session since {} NY to {} NY {}",
        "جلسة اليوم العادية مسجّلة على هذا الجهاز من 09:30{}؛ وقبلها الجلسة الليلية منذ {} حتى {} {}",
        arabic, suffix, fmt_hhmm_ny(summary.from_ms), t_end, source);
  }
  if (today && place == after_close)
    return base + fmt_t("; the regular session closed at {}", "؛ أُغلقت الجلسة العادية {}", arabic,
                        close_text);
  return base;
}

CoverageNote tape_coverage_note(const tape::TapeCoverage& state, int64_t now_ms, bool arabic) {
  if (!state.since) return coloured(arabic ? "لم يُراقَب بعد" : "Not watched yet", kNotWatched);
  std::string since = fmt_hhmm_ny(*state.since);
  std::optional<std::string> note;
  if (state.day_summary) note = day_summary_coverage_note(*state.day_summary, now_ms, arabic);
  if (state.filling)
    return coloured(fmt_t("Filling today… · counted since {} NY",
                          "يُملأ اليوم… · محتسب منذ {} بتوقيت نيويورك", arabic, since),
                    kQuiet);
  if (state.complete) {
    if (!note)
      return coloured(fmt_t("Complete since {} NY", "كامل منذ {} بتوقيت نيويورك", arabic, since),
                      kTeal);
    return coloured(fmt_t("Complete · {}, then live", "كامل · {}، ثم مباشر", arabic, *note),
                    kTeal);
  }
  std::string text = note ? *note
                          : fmt_t("Counted since {} NY", "محتسب منذ {} بتوقيت نيويورك", arabic,
                                  since);
  auto piece = [&](const std::string& p) { text += " · " + p; };
  if (state.floor_usd)
    piece(fmt_t("prints ≥ {} only", "الصفقات من {} فأكثر فقط", arabic,
                format_money_compact(*state.floor_usd)));
  if (state.skipped > 0)
    piece(fmt_t("{} prints skipped", "{} صفقة تُركت", arabic,
                format_int_grouped(static_cast<double>(state.skipped))));
  if (state.missed > 0)
    piece(fmt_t("{} prints missing", "{} صفقة ناقصة", arabic,
                format_int_grouped(static_cast<double>(state.missed))));
  bool single = std::any_of(state.gaps.begin(), state.gaps.end(),
                            [](const tape::CoverageGap& g) { return g.kind == 5; });
  if (single)
    piece(arabic ? "الصفقات المنفردة منذ بدء المحطة" : "single prints from this terminal's start");
  uint64_t gaps = static_cast<uint64_t>(
      std::count_if(state.gaps.begin(), state.gaps.end(), [](const tape::CoverageGap& g) {
        return g.kind == 1 || g.kind == 3 || g.kind == 4;
      }));
  if (state.gap_total > state.gaps.size()) gaps += state.gap_total - state.gaps.size();
  if (gaps > 0) piece(fmt_t("{} gap(s)", "{} فجوة", arabic, gaps));
  bool partial = state.skipped > 0 || state.missed > 0 || gaps > 0 ||
                 (!state.floor_usd && !state.day_summary);
  return coloured(std::move(text), partial ? kOrange : kQuiet);
}

DeviceSourceNote device_source_note(
    std::string_view path, int64_t wall_ms, std::optional<int64_t> tape_newest_us,
    const std::function<std::optional<PriceProvenance>(std::string_view ticker)>& provenance) {
  DeviceSourceNote out;
  if (!path.starts_with("core:greeks")) {
    out.age_known = true;
    if (tape_newest_us)
      out.age_ms = age_since(wall_ms, floor_div(*tape_newest_us, 1000));
    out.note = "worked out now from the tape this computer holds; the age is the newest print's";
    return out;
  }
  std::string_view ticker;
  if (size_t at = path.find("symbol="); at != std::string_view::npos) {
    ticker = path.substr(at + 7);
    ticker = ticker.substr(0, ticker.find('&'));
  }
  std::optional<PriceProvenance> p = provenance ? provenance(ticker) : std::nullopt;
  if (!p || p->kind == PriceProvenanceKind::none) {
    out.note = "the option chain has not arrived yet";
    return out;
  }
  out.age_known = true;
  out.age_ms = age_since(wall_ms, p->ms);
  out.note = p->kind == PriceProvenanceKind::live
                 ? "worked out on this computer from the live price and the tape's quotes; "
                   "the age is the price's"
                 : "the live greeks are not running: the chain snapshot's values, as old as "
                   "the snapshot";
  return out;
}

}  // namespace kova
