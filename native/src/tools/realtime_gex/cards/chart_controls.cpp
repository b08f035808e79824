#include "native/src/tools/realtime_gex/cards/chart_controls.h"

#include <cmath>

#include <fmt/format.h>

#include "core/family/price_basis.h"
#include "core/time/gex_dates.h"
#include "core/time/market_calendar.h"
#include "native/src/shell/text_widgets.h"
#include "toolkit/controls/button.h"
#include "toolkit/theme/theme.h"

namespace kova::tools::realtime_gex {

namespace {

int64_t ny_seconds(int64_t utc_s) { return utc_s + gex_ny_utc_offset(utc_s); }

int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

std::string ny_hhmm(int64_t utc_s) {
  const int64_t s = ny_seconds(utc_s);
  const int64_t in_day = s - floor_div(s, 86'400) * 86'400;
  return fmt::format("{:02}:{:02}", in_day / 3600, (in_day % 3600) / 60);
}

}  // namespace

std::string_view candle_timeframe_word(std::string_view tf, Lang lang) {
  const bool ar = lang == Lang::ar;
  if (tf == "1m") return ar ? "دقيقة" : "1-minute";
  if (tf == "15m") return ar ? "15 دقيقة" : "15-minute";
  if (tf == "1h") return ar ? "ساعة" : "1-hour";
  if (tf == "D") return ar ? "يومية" : "daily";
  return ar ? "5 دقائق" : "5-minute";
}

std::string gex_candle_caption(CandleSource source, std::string_view symbol, std::optional<CandleSpan> candles,
                               double scale, int64_t now_s, Lang lang, std::string_view tf) {
  const bool ar = lang == Lang::ar;
  const bool sampled = source == CandleSource::QuoteSamples;
  if (!candles) {
    if (sampled)
      return ar ? fmt::format("لا أشرطة سعر لـ {} على هذا الجهاز بعد: تصل أشرطة الدقيقة من التغذية المباشرة ما دام "
                              "الرمز متابعًا. المستويات مرسومة على محور السعر.",
                              symbol)
                : fmt::format("No price bars for {} on this device yet: the live feed's one-minute bars arrive while "
                              "the symbol is followed. The levels are drawn against the price axis.",
                              symbol);
    return ar ? fmt::format("لا أشرطة سعر لـ {}: المستويات مرسومة على محور السعر.", symbol)
              : fmt::format("No price bars for {}: the levels are drawn against the price axis.", symbol);
  }
  const std::string_view word = candle_timeframe_word(tf, lang);
  std::string out;
  if (sampled) {
    const std::string since = ny_hhmm(candles->first_s);
    if (candles->last_s - candles->first_s <= 10'799) {
      out = ar ? fmt::format("الشموع: سعر {} المباشر، تُجمع الأشرطة منذ {} بتوقيت نيويورك (تحفظها التغذية ما دام الرمز "
                             "متابعًا)",
                             symbol, since)
               : fmt::format("Candles: {}'s live price, collecting bars since {} New York (the feed keeps them while "
                             "the symbol is followed)",
                             symbol, since);
    } else {
      out = ar ? fmt::format("الشموع: سعر {} المباشر، أشرطة الدقيقة من التغذية منذ {} بتوقيت نيويورك (شموع {})", symbol,
                             since, word)
               : fmt::format("Candles: {}'s live price, the feed's one-minute bars since {} New York ({} candles)",
                             symbol, since, word);
    }
  } else {
    const int64_t bar_day = floor_div(ny_seconds(candles->last_s), 86'400);
    const int64_t now_ny = ny_seconds(now_s);
    const int64_t today = floor_div(now_ny, 86'400);
    const int64_t in_day = now_ny - today * 86'400;
    const int64_t close = is_us_half_day(today) ? 13 * 3600 : 16 * 3600;
    if (bar_day == today && is_us_trading_day(today) && in_day > 9 * 3600 + 29 * 60 + 59 && in_day < close) {
      out = ar ? fmt::format("الشموع: أشرطة {}، جلسة اليوم", word)
               : fmt::format("Candles: {} bars, today's session", word);
    } else {
      const std::string date = day_text(bar_day);
      const std::string label = short_date_label(date, ar).value_or(date);
      out = ar ? fmt::format("الشموع: أشرطة {} لآخر جلسة ({})", word, label)
               : fmt::format("Candles: the last session's {} bars ({})", word, label);
    }
  }
  if (std::fabs(scale - 1) > 1e-9)
    out += ar ? " · أشرطة الصندوق المتداول على مقياس المؤشر" : " · the ETF's bars put on the index scale";
  return out;
}

ui::ContainerStyle gex_chip_style(const ui::Theme& theme, ChipTint tint) {
  ui::ContainerStyle s;
  s.text_color = shell_colors::kLight;
  switch (tint) {
    case ChipTint::Positive: s.background = ui::Background{shell_colors::kTeal.with_alpha(0.45f)}; break;
    case ChipTint::Negative: s.background = ui::Background{shell_colors::kRed.with_alpha(0.45f)}; break;
    case ChipTint::Neutral: s.background = ui::Background{shell_colors::kHover}; break;
  }
  s.border = ui::Border{shell_colors::kRule, 0, ui::Radius{theme.radius_small}};
  return s;
}

ToolElement open_live_chart_button(std::string_view symbol, std::string_view lmode, Lang lang) {
  OpenPaneRequest request{"live-chart", std::string(symbol), {{"lines", "on"}}};
  if (!lmode.empty()) request.params.emplace_back("lmode", std::string(lmode));
  ui::Button<PaneMsg> b{bidi_text<PaneMsg>(lang == Lang::ar ? "افتح الرسم المباشر ↗" : "Open live chart ↗")
                            .size(11)
                            .color(shell_colors::kLight)
                            .wrapping(ui::Wrapping::None)};
  b.padding(ui::Padding{3, 10})
      .style([](const ui::Theme&, ui::ButtonStatus status) {
        ui::ButtonStyle s;
        if (status == ui::ButtonStatus::Hovered) s.background = ui::Background{shell_colors::kHover};
        s.text_color = shell_colors::kLight;
        s.border = ui::Border{shell_colors::kRule, 1, ui::Radius{4}};
        return s;
      })
      .on_press(PaneMsg{PaneMsg::Open{std::move(request)}});
  return b;
}

}  // namespace kova::tools::realtime_gex
