#include "native/src/planner/replay_picker_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/text/number_text.h"
#include "core/text/utf8.h"
#include "core/time/market_calendar.h"
#include "native/src/shell/group_labels.h"
#include "native/src/shell/shell_styles.h"
#include "native/src/shell/text_widgets.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/mouse_area.h"
#include "toolkit/controls/slider.h"
#include "toolkit/widget/builders.h"

namespace kova {

namespace {

using Msg = ReplayCardMsg;
using ui::Color;

constexpr Color kCardFill = Color::hex(0x161A25);
constexpr Color kCardBorder = Color::hex(0x42A5F5, 0.55f);
constexpr Color kBlue = Color::hex(0x42A5F5);
constexpr Color kMutedGrey = Color::hex(0x9598A1);
constexpr Color kLightGrey = Color::hex(0xD1D4DC);
constexpr Color kSoftGrey = Color::hex(0xB2B5BE);
constexpr Color kWhite = Color::hex(0xFFFFFF);
constexpr Color kChosenFill = Color::hex(0x2A2E39);
constexpr Color kBadgeFill = Color::hex(0x10263A);

int64_t timeline_minute(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (v <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

Msg send(ReplayMsg m) { return Msg(std::move(m)); }

ui::Element<Msg> card_text(std::string_view text, float size, Color color) {
  return bidi_text<Msg>(text).size(size).color(color);
}

ui::Element<Msg> icon_glyph(uint32_t code_point, float size, Color color) {
  std::string glyph;
  append_utf8(glyph, static_cast<char32_t>(code_point));
  return ui::Text<Msg>(std::move(glyph))
      .font(face(kFaceIcons))
      .size(size)
      .color(color);
}

std::string tr(bool arabic, std::string_view en, std::string_view ar) {
  return std::string(arabic ? ar : en);
}

// Hours, minutes and seconds of New York time of an epoch ms.
std::string ny_hms(int64_t ms) {
  const int64_t s = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  int64_t local = (s + ny_utc_offset(s)) % 86'400;
  if (local < 0) local += 86'400;
  return fmt::format("{:02}:{:02}:{:02}", local / 3600, local / 60 % 60, local % 60);
}

double minute_of(std::string_view day, int64_t t_ms) {
  const int64_t midnight = ny_midnight_of_day(day).value_or(0);
  return static_cast<double>(t_ms - midnight) / 60'000.0;
}

ui::Element<Msg> card_slider(double first, double last, double value, bool seek) {
  const double v = std::clamp(value, first, std::max(first, last));
  ui::Slider<Msg, double> s(first, last, v, [seek](double m) {
    return seek ? send(ReplayMsg{ReplayMsg::TypeMinute{m}}) : send(ReplayMsg{ReplayMsg::SetMinute{m}});
  });
  s.step(1.0).width(ui::Length::fill());
  if (seek) s.on_release(send(ReplayMsg{ReplayMsg::TakeTypedMinute{}})).height(16);
  return std::move(s);
}

ui::Element<Msg> wide_button(std::string_view label, Msg message) {
  return ui::Button<Msg>(card_text(label, 13, kWhite))
      .on_press(std::move(message))
      .width(ui::Length::fill())
      .padding(ui::Padding(8, 12))
      .style(ui::primary_button_style);
}

ui::Element<Msg> day_button(const RecordedSession& s, size_t index, bool chosen, bool arabic) {
  ui::Column<Msg> inside;
  inside.spacing(2);
  inside.push(card_text(s.day, 13, chosen ? kWhite : kLightGrey));
  inside.push(card_text(replay_day_caption(s, arabic), 11, kMutedGrey));
  return ui::Button<Msg>(std::move(inside))
      .on_press(send(ReplayMsg{ReplayMsg::SelectSession{index}}))
      .width(ui::Length::fill())
      .padding(ui::Padding(7, 10))
      .style([chosen](const ui::Theme&, ui::ButtonStatus status) {
        ui::ButtonStyle st;
        st.text_color = kLightGrey;
        st.border.width = 1;
        st.border.radius = ui::Radius(4);
        if (chosen) {
          st.background = ui::Background{kChosenFill};
          st.border.color = kBlue;
        } else {
          st.border.color = ui::kTransparent;
          if (status == ui::ButtonStatus::Hovered) st.background = ui::Background{kChosenFill};
        }
        return st;
      });
}

void push_live_part(ui::Column<Msg>& col, const ReplayPicker& p, bool arabic) {
  if (auto note = replay_days_note(p, arabic)) {
    col.push(card_text(*note, 12, kMutedGrey));
    return;
  }
  const auto& days = std::get<std::vector<RecordedSession>>(p.sessions);
  col.push(card_text(tr(arabic, "RECORDED DAY", "اليوم المسجّل"), 9, kMutedGrey));
  for (size_t i = 0; i < days.size(); ++i) col.push(day_button(days[i], i, i == p.index, arabic));
  if (p.index >= days.size()) return;
  const RecordedSession& s = days[p.index];
  const auto [first, last] = ny_minute_span(s.day, s.first_ms, s.last_ms);
  const double start = std::clamp(p.minute, static_cast<double>(first), static_cast<double>(last));
  col.push(card_text(tr(arabic, "START (NEW YORK)", "البداية (نيويورك)"), 9, kMutedGrey));
  col.push(card_text(fmt::format("{} NY", fmt_minute_of_day(start)), 12, kWhite));
  ui::Column<Msg> slider;
  slider.spacing(2).width(ui::Length::fill());
  slider.push(card_slider(static_cast<double>(first), static_cast<double>(last), start, false));
  ReplayTimelineProgram program;
  program.timeline = {static_cast<double>(first), static_cast<double>(last)};
  slider.push(ui::canvas<Msg>(std::move(program)).width(ui::Length::fill()).height(ui::Length::fixed(22)));
  col.push(std::move(slider));
  col.push(card_text(tr(arabic, "SPEED", "السرعة"), 9, kMutedGrey));
  col.push(speed_buttons(p.speed));
  col.push(card_text(tr(arabic,
                        "The live stream pauses while the session plays; the live tape is kept and "
                        "resumes when you go back.",
                        "يتوقف البث المباشر أثناء التشغيل؛ يُحفظ الشريط المباشر ويُستأنف عند العودة."),
                     11, kMutedGrey));
  col.push(wide_button(tr(arabic, "Start replay", "ابدأ الإعادة"), send(ReplayMsg{ReplayMsg::Start{}})));
}

void push_steering_part(ui::Column<Msg>& col, const ReplayPicker& p, const replay::ReplayState& s,
                        bool arabic) {
  std::vector<ui::Element<Msg>> head;
  head.push_back(ui::Container<Msg>(card_text(tr(arabic, "REPLAY", "إعادة"), 10, kBlue))
                     .padding(ui::Padding(2, 8))
                     .style(fill_style(kBadgeFill, std::nullopt, 999)));
  head.push_back(card_text(s.day, 12, kLightGrey));
  head.push_back(card_text(replay_status_text(s, arabic), 12, kBlue));
  col.push(row_in_reading_order<Msg>(std::move(head), arabic).spacing(10).align(ui::Alignment::Center));
  col.push(card_text(replay_state_line(s, arabic), 12, kMutedGrey));

  auto step = [](std::string_view label, int64_t n) {
    return sized_button<Msg>(ui::Text<Msg>(std::string(label)).size(12).font(face(kFaceMono)),
                             send(ReplayMsg{ReplayMsg::Step{n}}), false, 54, 28);
  };
  std::vector<ui::Element<Msg>> buttons;
  buttons.push_back(step("\u22125m", -5));
  buttons.push_back(step("\u22121m", -1));
  buttons.push_back(sized_button<Msg>(icon_glyph(s.paused ? 0xE140 : 0xE132, 15, kWhite),
                                      send(ReplayMsg{ReplayMsg::Pause{!s.paused}}), true, 44, 28));
  buttons.push_back(step("+1m", 1));
  buttons.push_back(step("+5m", 5));
  col.push(row_in_reading_order<Msg>(std::move(buttons), arabic).spacing(6));

  col.push(card_text(tr(arabic, "SEEK (NEW YORK)", "الانتقال (نيويورك)"), 9, kMutedGrey));
  const auto [first, last] = ny_minute_span(s.day, s.first_ms, s.last_ms);
  const bool seeking = p.state == ReplayPicker::State::typed;
  const double at = seeking ? p.typed_minute : minute_of(s.day, s.position_ms);
  col.push(card_slider(static_cast<double>(first), static_cast<double>(last), at, true));
  if (seeking)
    col.push(card_text(fmt::format("\u2192 {} NY", fmt_minute_of_day(p.typed_minute)), 11, kSoftGrey));
  col.push(card_text(tr(arabic, "SPEED", "السرعة"), 9, kMutedGrey));
  col.push(speed_buttons(s.speed));
  col.push(wide_button(tr(arabic, "Back to live", "العودة إلى البث المباشر"),
                       send(ReplayMsg{ReplayMsg::Stop{}})));
}

}  // namespace

std::vector<TimelineMark> replay_timeline_marks(const ReplayTimeline& t, float width) {
  std::vector<TimelineMark> marks;
  const double span_end = t.end > t.start + 1 ? t.end : t.start + 1;
  const double span = span_end - t.start;
  const double usable = static_cast<double>(width) - 14;
  if (!std::isfinite(t.start) || !std::isfinite(span_end)) return marks;
  const bool labels = span / 60 < 20;
  for (double v = std::ceil(t.start / 15) * 15; v <= span_end; v += 15) {
    TimelineMark m;
    m.x = static_cast<float>(7 + (v - t.start) / span * usable);
    m.minute = timeline_minute(v);
    m.hour = m.minute % 60 == 0;
    if (m.hour && labels) {
      const int64_t hour = ((m.minute / 60 - (m.minute < 0 && m.minute % 60 != 0)) % 24 + 24) % 24;
      m.label = fmt::format("{:02}", hour);
    }
    marks.push_back(std::move(m));
    if (marks.size() > 100'000) break;  // a range far beyond a day draws no more
  }
  return marks;
}

ui::Geometry draw_replay_timeline(const ReplayTimeline& t, const ui::Renderer& renderer,
                                  ui::Size bounds) {
  ui::Frame frame(renderer, bounds);
  if (bounds.width >= 1 && bounds.height >= 1) {
    for (const TimelineMark& m : replay_timeline_marks(t, bounds.width)) {
      if (!m.hour) {
        frame.fill_rectangle({m.x, 0}, {1, 4}, Color::rgb8(54, 58, 69));
        continue;
      }
      frame.fill_rectangle({m.x, 0}, {1, 7}, Color::rgb8(178, 181, 190));
      if (m.label.empty()) continue;
      ui::CanvasText text;
      text.content = m.label;
      text.position = {m.x, 9};
      text.color = Color::rgb8(149, 152, 161);
      text.size = 10;
      text.line_height = ui::LineHeight::relative(1.2f);
      text.font = face(kFaceMono);
      text.horizontal = ui::Horizontal::Center;
      frame.fill_text(text);
    }
  }
  return std::move(frame).into_geometry();
}

std::string fmt_minute_of_day(double minute) {
  const double r = std::isfinite(minute) ? std::round(minute) : 0;
  int64_t m = static_cast<int64_t>(std::fmod(r, 1440.0));
  if (m < 0) m += 1440;
  return fmt::format("{:02}:{:02}", m / 60, m % 60);
}

std::pair<int64_t, int64_t> ny_minute_span(std::string_view day, int64_t first_ms, int64_t last_ms) {
  const int64_t midnight = ny_midnight_of_day(day).value_or(0);
  auto floor_div = [](int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); };
  const int64_t first = floor_div(first_ms - midnight, 60'000);
  const int64_t last = -floor_div(-(last_ms - midnight), 60'000);
  return {first, std::max(last, first + 1)};
}

std::string replay_state_line(const replay::ReplayState& s, bool arabic) {
  std::string line = std::visit(
      [&](const auto& ph) -> std::string {
        using P = std::decay_t<decltype(ph)>;
        if constexpr (std::is_same_v<P, replay::PhaseFilling>) {
          const std::string pct = fmt::format("{:.0f}", std::clamp(ph.fraction, 0.0, 1.0) * 100);
          return arabic ? fmt::format("يُحمَّل الشريط حتى {} · {}%", ny_hms(ph.target_ms), pct)
                        : fmt::format("Filling the tape up to {} NY · {}%", ny_hms(ph.target_ms), pct);
        } else if constexpr (std::is_same_v<P, replay::PhasePlaying>) {
          if (s.paused) return tr(arabic, "Paused.", "متوقفة مؤقتاً.");
          return tr(arabic, "Playing: every pane, alert and agent answer sees this session.",
                    "قيد التشغيل: كل لوحة وتنبيه وإجابة وكيل ترى هذه الجلسة.");
        } else if constexpr (std::is_same_v<P, replay::PhaseWaiting>) {
          return tr(arabic, "Waiting for the next minute of the recording…",
                    "بانتظار الدقيقة التالية من التسجيل…");
        } else if constexpr (std::is_same_v<P, replay::PhaseEnded>) {
          return tr(arabic, "End of the recording.", "انتهى التسجيل.");
        } else {
          return ph.error;
        }
      },
      s.phase);
  if (s.missing_minutes > 0)
    line += arabic ? fmt::format(" · {} دقيقة لم تُحمَّل", s.missing_minutes)
                   : fmt::format(" · {} minute(s) could not be loaded", s.missing_minutes);
  return line;
}

std::optional<std::string> replay_days_note(const ReplayPicker& p, bool arabic) {
  if (std::holds_alternative<ReplayPicker::Loading>(p.sessions))
    return tr(arabic, "Looking for recorded sessions…", "جارٍ البحث عن الجلسات المسجّلة…");
  if (const auto* failed = std::get_if<std::string>(&p.sessions)) {
    if (*failed == "401")
      return tr(arabic, "Your session is being renewed; open this again in a moment.",
                "يجري تجديد جلستك؛ افتح هذا مرة أخرى بعد قليل.");
    return *failed;
  }
  if (std::get<std::vector<RecordedSession>>(p.sessions).empty())
    return tr(arabic, "No recorded session is kept on the platform right now.",
              "لا توجد جلسة مسجّلة محفوظة على المنصة الآن.");
  return std::nullopt;
}

std::string replay_day_caption(const RecordedSession& s, bool arabic) {
  const auto [first, last] = ny_minute_span(s.day, s.first_ms, s.last_ms);
  const std::string rows = format_int_grouped(static_cast<double>(s.rows));
  const std::string from = fmt_minute_of_day(static_cast<double>(first));
  const std::string to = fmt_minute_of_day(static_cast<double>(last));
  return arabic ? fmt::format("{} صفقة · {}–{} نيويورك", rows, from, to)
                : fmt::format("{} prints · {}–{} NY", rows, from, to);
}

ReplayCardElement speed_buttons(double current) {
  ui::Row<Msg> row;
  row.spacing(4);
  for (double speed : {1.0, 2.0, 5.0, 10.0, 20.0}) {
    const bool selected = std::abs(speed - current) < 0.01;
    row.push(sized_button<Msg>(
        ui::Text<Msg>(fmt::format("{:.0f}x", speed)).size(12).font(face(kFaceMono)),
        send(ReplayMsg{ReplayMsg::SetSpeed{speed}}), selected, 44, 26));
  }
  return std::move(row);
}

std::optional<ReplayCardElement> replay_picker_view(const ReplayPicker& picker,
                                                    const std::optional<replay::ReplayState>& session,
                                                    bool arabic) {
  if (picker.state == ReplayPicker::State::closed) return std::nullopt;
  ui::Column<Msg> col;
  col.spacing(12).width(ui::Length::fill());
  std::vector<ui::Element<Msg>> title;
  title.push_back(icon_glyph(0xE1F5, 16, kBlue));
  title.push_back(ui::Container<Msg>(card_text(tr(arabic, "Replay a recorded session", "إعادة جلسة مسجّلة"), 15, kWhite))
                      .width(ui::Length::fill()));
  title.push_back(sized_button<Msg>(icon_glyph(0xE1B2, 14, kLightGrey), send(ReplayMsg{ReplayMsg::Close{}}),
                                    false, 26, 26));
  col.push(row_in_reading_order<Msg>(std::move(title), arabic).spacing(10).align(ui::Alignment::Center));
  if (session)
    push_steering_part(col, picker, *session, arabic);
  else
    push_live_part(col, picker, arabic);

  ui::Element<Msg> card = ui::Container<Msg>(std::move(col))
                              .width(ui::Length::fixed(460))
                              .padding(ui::Padding(16))
                              .style(fill_style(kCardFill, kCardBorder, 6));
  // A press on the card is taken (no-op); one around it closes.
  ui::Element<Msg> guarded = ui::MouseArea<Msg>(std::move(card)).on_press(Msg{});
  ui::Element<Msg> layer = ui::Container<Msg>(std::move(guarded))
                               .width(ui::Length::fill())
                               .height(ui::Length::fill())
                               .padding(ui::Padding(48, 180, 0, 180))
                               .align_x(arabic ? ui::Horizontal::Left : ui::Horizontal::Right)
                               .align_y(ui::Vertical::Top);
  return ReplayCardElement(ui::MouseArea<Msg>(std::move(layer)).on_press(send(ReplayMsg{ReplayMsg::Close{}})));
}

}  // namespace kova
