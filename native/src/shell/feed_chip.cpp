#include "native/src/shell/feed_chip.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/text/duration_text.h"
#include "core/time/market_calendar.h"
#include "native/src/shell/chrome_texts.h"
#include "native/src/shell/group_labels.h"
#include "native/src/shell/shell_styles.h"

namespace kova {

namespace feed_chip_detail {

struct NyNow {
  int64_t day = 0;
  int64_t second = 0;
};

NyNow ny_of(int64_t ms) {
  const int64_t s = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  const int64_t local = s + ny_utc_offset(s);
  const int64_t day = local >= 0 ? local / 86'400 : -((-local + 86'399) / 86'400);
  return {day, local - day * 86'400};
}

bool regular_hours(NyNow t) {
  if (!is_us_trading_day(t.day)) return false;
  const int64_t close = is_us_half_day(t.day) ? 46'800 : 57'600;
  return t.second >= 34'200 && t.second < close;
}

ConnectionLine signed_out(bool ar) {
  return {ar ? "خرج" : "signed out",
          ar ? "رفض الخادم هذا الدخول (خروج من مكان آخر أو انتهت الجلسة): سجّل الدخول من جديد"
             : "The server refused this sign-in (signed out elsewhere, or the session ended): sign in again"};
}
ConnectionLine too_many(bool ar) {
  return {ar ? "طرفيات كثيرة" : "too many terminals",
          ar ? "عدد كبير من الطرفيات متصلة بهذا الحساب في آن واحد (الحد 4): أغلق واحدة، وهذه تعيد المحاولة كل 30 ث"
             : "Too many terminals are signed in to this account at once (the limit is 4): close one, this one retries every 30 s"};
}

using namespace shell_colors;
constexpr ui::Color kLiveFill = ui::Color::rgb8(58, 42, 16);
constexpr ui::Color kOrangeFill = ui::Color::rgb8(255, 152, 0, 0.16f);
constexpr ui::Color kReplayFill = ui::Color::rgb8(16, 38, 58);

}  // namespace feed_chip_detail

FeedState feed_quiet_check(const ChromeFacts& f) {
  namespace d = feed_chip_detail;
  const StreamFacts& st = f.stream;
  if (st.state != 2 || !st.last_frame_mono || f.mono_ms - *st.last_frame_mono >= 6000)
    return {FeedState::Offline};
  if (st.recent) return {FeedState::Replaying, st.recent->speed, st.recent->clock_ms};
  const bool regular = d::regular_hours(d::ny_of(f.system_ms));
  const bool quiet = regular && (!st.print_age_ms || *st.print_age_ms > 30'000);
  const bool flag = st.feed_flag == 1;
  if (regular && flag && st.print_age_ms && *st.print_age_ms <= 4999 && f.tape_newest_ms &&
      d::ny_of(*f.tape_newest_ms).day == d::ny_of(f.now_ms).day) {
    const bool fresh = f.now_ms - *f.tape_newest_ms <= 10'000;
    return {!quiet && flag && fresh ? FeedState::Live : FeedState::Delayed};
  }
  return {!quiet && flag ? FeedState::Live : FeedState::Delayed};
}

std::optional<ConnectionLine> connection_state_line(const ChromeFacts& f, bool ar) {
  const StreamFacts& st = f.stream;
  if (st.state == 2 || !st.last_end || f.mono_ms - st.last_end->at_mono > 600'000) return std::nullopt;
  const auto& end = *st.last_end;
  switch (end.kind) {
    case 0:
      if (end.code == 4401) return feed_chip_detail::signed_out(ar);
      if (end.code == 4408)
        return ConnectionLine{
            ar ? "تأخر" : "fell behind",
            ar ? "تأخر هذا الجهاز عن الشريط المباشر فقطع الخادم البث: يُعاد الاتصال (طرفية أخرى لهذا الحساب على الجهاز نفسه تضاعف الحمل)"
               : "This computer fell behind the live tape and the server dropped the stream: reconnecting (another terminal of this account on the same computer doubles the load)"};
      if (end.code == 4429) return feed_chip_detail::too_many(ar);
      return std::nullopt;
    case 1:
      if (end.code == 401 || end.code == 403) return feed_chip_detail::signed_out(ar);
      if (end.code == 429) return feed_chip_detail::too_many(ar);
      return std::nullopt;
    case 2:
      return ConnectionLine{ar ? "إعادة اتصال" : "reconnecting",
                            ar ? "انقطع الاتصال: يُعاد الاتصال" : "The connection was lost: reconnecting"};
    default:
      return std::nullopt;
  }
}

std::optional<std::pair<std::string, int64_t>> stalest_strip_price(const ChromeFacts& f) {
  if (!f.quote) return std::nullopt;
  std::optional<std::pair<std::string, int64_t>> best;
  for (const std::string& symbol : f.strip) {
    const std::optional<SymbolQuote> q = f.quote(symbol);
    if (!q || q->state != 1) continue;
    const int64_t age = std::max<int64_t>(f.now_ms - q->time, 0);
    if (!(q->delayed || q->update_ms < 2001 || age > q->update_ms + 2000)) continue;
    if (!best || age >= best->second) best = std::pair{symbol, age};
  }
  return best;
}

std::optional<uint64_t> feed_delay_reading(const ChromeFacts& f) {
  const StreamFacts& st = f.stream;
  if (st.delay_ms == 0 || !st.delay_updated_mono || f.mono_ms - *st.delay_updated_mono >= 10'000)
    return std::nullopt;
  return st.delay_ms;
}

std::string feed_delay_text(uint64_t ms) {
  if (ms < 1000) return fmt::format("{} ms", ms);
  return fmt::format("{:.1f} s", double(ms) / 1000);
}

FeedChipFace feed_chip_face(const ChromeFacts& f, bool ar) {
  namespace d = feed_chip_detail;
  const FeedState state = feed_quiet_check(f);
  FeedChipFace face;
  std::optional<ConnectionLine> line;
  std::optional<std::pair<std::string, int64_t>> stale;
  switch (state.kind) {
    case FeedState::Live:
      stale = stalest_strip_price(f);
      if (stale) {
        face.label = ar ? "سعر قديم" : "STALE PRICE";
        face.detail = fmt::format("{} {}", stale->first, format_duration_short(stale->second));
        face.text = d::kOrange;
        face.background = d::kOrangeFill;
      } else {
        face.label = ar ? "مباشر" : "LIVE";
        if (auto delay = feed_delay_reading(f)) face.detail = feed_delay_text(*delay);
        face.text = d::kAmber;
        face.background = d::kLiveFill;
      }
      break;
    case FeedState::Replaying:
      face.label = ar ? "إعادة" : "REPLAY";
      face.detail = f.replay ? replay_status_text(*f.replay, ar)
                             : fmt::format("{:.0f}x · {}", state.speed, ny_clock_label(state.clock_ms));
      face.text = d::kBlue;
      face.background = d::kReplayFill;
      break;
    case FeedState::Delayed:
      face.label = ar ? "متأخر" : "DELAYED";
      face.text = d::kOrange;
      face.background = d::kOrangeFill;
      break;
    case FeedState::Offline:
      face.label = ar ? "غير متصل" : "OFFLINE";
      line = connection_state_line(f, ar);
      if (line) face.detail = line->label;
      face.text = line ? d::kOrange : shell_colors::kMuted;
      face.background = d::kHover;
      break;
  }
  if (state.kind == FeedState::Live || state.kind == FeedState::Replaying) {
    float pulse = 0;
    if (f.stream.last_pane_update_mono) {
      const double since = double(f.mono_ms - *f.stream.last_pane_update_mono) / 1000.0;
      pulse = float(std::clamp(1.0 - since / 0.45, 0.0, 1.0));
    }
    face.dot_diameter = 6 + 3 * pulse;
    face.dot_alpha = 0.75f + 0.25f * pulse;
  }
  if (line) {
    face.hint = line->explanation;
  } else if (stale) {
    const std::string age = format_duration_short(stale->second);
    face.hint = ar ? fmt::format("البث مباشر، لكن سعر {} عمره {} (أكثر من ثانيتين)", stale->first, age)
                   : fmt::format("The stream is live, but the {} price is {} old (more than 2 s)",
                                 stale->first, age);
  } else if (f.replaying) {
    face.hint = ar ? "تحكّم في الإعادة أو عُد إلى البث المباشر" : "Steer the replay, or go back to live";
  } else {
    face.hint = ar ? "إعادة جلسة مسجّلة" : "Replay a recorded session";
  }
  return face;
}

ShellElement feed_status_chip(const ShellState& s, ShellWindowId window, bool ar) {
  using Msg = ShellMsg;
  const FeedChipFace face = feed_chip_face(s.chrome, ar);
  const ui::Color text = face.text;
  const ui::Color dot_colour = text.with_alpha(face.dot_alpha);
  auto dot = ui::Container<Msg>(
                 ui::Container<Msg>(ui::Space<Msg>(ui::Length::fixed(face.dot_diameter),
                                                   ui::Length::fixed(face.dot_diameter)))
                     .style(fill_style(dot_colour, std::nullopt, 999)))
                 .width(ui::Length::fixed(10))
                 .height(ui::Length::fixed(10))
                 .center();
  std::vector<ShellElement> items;
  items.push_back(std::move(dot));
  items.push_back(bidi_text<Msg>(face.label).size(10).color(text).wrapping(ui::Wrapping::None));
  if (face.detail)
    items.push_back(bidi_text<Msg>(*face.detail).size(11).color(text).wrapping(ui::Wrapping::None));
  auto pill = ui::Container<Msg>(row_in_reading_order<Msg>(std::move(items), ar)
                                     .spacing(6)
                                     .align(ui::Alignment::Center))
                  .height(ui::Length::fixed(24))
                  .padding(ui::Padding(0, 10))
                  .align_y(ui::Vertical::Center)
                  .style(fill_style(face.background, std::nullopt, 999));
  auto button = ui::Button<Msg>(std::move(pill))
                    .on_press(Msg{shell_msg::Replay{"open", "", window}})
                    .padding(ui::Padding(0))
                    .style(plain_button_style);
  return with_tooltip<Msg>(std::move(button), face.hint, ui::TooltipPosition::Bottom);
}

}  // namespace kova
