#include "native/src/tools/realtime_gex/cards/top_cards.h"

#include <cmath>

#include <fmt/format.h>

#include "core/time/gex_dates.h"
#include "native/src/shell/pane_view_kit.h"
#include "native/src/shell/shell_styles.h"
#include "native/src/shell/text_widgets.h"
#include "toolkit/controls/button.h"
#include "toolkit/widget/space.h"

namespace kova::tools::realtime_gex {

namespace {

constexpr ui::Color kTopOrange = ui::Color::rgb8(255, 152, 0);

// The first `n` characters (code points) of a UTF-8 text.
std::string first_chars(std::string_view text, size_t n) {
  size_t i = 0, count = 0;
  while (i < text.size() && count < n) {
    ++i;
    while (i < text.size() && (uint8_t(text[i]) & 0xC0) == 0x80) ++i;
    ++count;
  }
  return std::string(text.substr(0, i));
}

size_t char_count(std::string_view text) {
  size_t n = 0;
  for (char c : text) n += (uint8_t(c) & 0xC0) != 0x80;
  return n;
}

std::string ny_clock(int64_t ms) {
  const int64_t s = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  int64_t local = s + gex_ny_utc_offset(s);
  local = ((local % 86'400) + 86'400) % 86'400;
  return fmt::format("{:02}:{:02}", local / 3600, (local % 3600) / 60);
}

std::optional<uint8_t> asset_direction(const TopCardEvent& e, std::string_view name) {
  for (const auto& [n, d] : e.assets)
    if (n == name) return d;
  return std::nullopt;
}

ui::Text<PaneMsg> top_text(std::string_view text, float size, ui::Color colour) {
  return bidi_text<PaneMsg>(text).size(size).color(colour);
}

std::string_view climate_word(std::string_view word, Lang lang) {
  if (lang != Lang::ar) return word;
  if (word == "calm") return "هادئ";
  if (word == "normal") return "طبيعي";
  if (word == "elevated") return "مرتفع";
  if (word == "stressed") return "متوتر";
  if (word == "crisis") return "أزمة";
  return word;
}

ToolElement statement_card(const TopCardsInputs& in) {
  using namespace shell_colors;
  const bool ar = in.lang == Lang::ar;
  const TopCardEvent* latest = nullptr;
  for (const TopCardEvent& e : in.events_local)
    if (e.kind == 1 && e.ts_ms <= in.now_ms && (!latest || e.ts_ms > latest->ts_ms)) latest = &e;
  const int l1 = latest ? statement_risk_level(latest->risk) : 0;
  const int64_t r = in.gauge.state == 1 ? in.gauge.reading : 0;
  const int level = std::max({l1, gauge_reading_level(r), 1});
  const bool live = (latest && in.now_ms - latest->ts_ms <= 3'600'000 && latest->impact >= 2) || r > 32;

  ui::Column<PaneMsg> col;
  col.spacing(4).width(ui::Length::fill());
  ui::Row<PaneMsg> header;
  header.push(top_text(ar ? "فيكسل · التصريح وأثره" : "VEXIL · Statement & impact", 11, kAmber))
      .push(ui::Space<PaneMsg>::with_width(ui::Length::fill()))
      .push(top_text(fmt::format("{} {}/5", ar ? "الأثر" : "IMPACT", level), 11, level < 4 ? kAmber : kTopOrange));
  col.push(std::move(header.width(ui::Length::fill())));
  static constexpr std::string_view kHairEn[] = {"Hair down", "Hair lifting", "Hair up", "Hair on fire"};
  static constexpr std::string_view kHairAr[] = {"الشعر هادئ", "الشعر يرتفع", "الشعر مرفوع", "الشعر مشتعل"};
  const size_t hair = level >= 3 ? size_t(level - 2) : 0;
  col.push(top_text((ar ? kHairAr : kHairEn)[hair], 12, kLight));
  if (latest) {
    col.push(top_text(fmt::format("{} ET · {}", ny_clock(latest->ts_ms), latest->title), 12, kLight));
    const int64_t minutes = (in.now_ms - latest->ts_ms) / 60'000;
    col.push(top_text(live ? fmt::format(fmt::runtime(ar ? "تصريح مباشر منذ {} د. توقّع امتداد الحركة."
                                                          : "Statement live {} min. Expect moves to extend."),
                                         minutes)
                           : fmt::format(fmt::runtime(ar ? "لا تصريح. هدوء منذ {} د." : "No statement. Quiet for {} min."),
                                         minutes),
                      11, kMuted));
    if (const std::optional<uint8_t> d = asset_direction(*latest, "index"))
      col.push(*d == 1 ? top_text(ar ? "▲ إقبال على المخاطرة" : "▲ Risk-on", 11, kTeal)
                       : top_text(ar ? "▼ تجنّب المخاطرة" : "▼ Risk-off", 11, kRed));
  } else {
    col.push(top_text(ar ? "لا تصريحات اليوم." : "No statement today.", 11, kMuted));
  }
  ui::Row<PaneMsg> assets;
  static constexpr std::pair<std::string_view, std::string_view> kAssets[] = {
      {"index", "SPX"}, {"dollar", "USD"}, {"yields", "US10Y"}, {"gold", "XAU"}, {"oil", "OIL"}};
  for (const auto& [name, shown] : kAssets) {
    const std::optional<uint8_t> d = latest ? asset_direction(*latest, name) : std::nullopt;
    const std::string_view mark = d == uint8_t{1} ? "▲" : d == uint8_t{255} ? "▼" : "–";
    const ui::Color fill = d == uint8_t{1} ? kTeal.with_alpha(0.45f) : d == uint8_t{255} ? kRed.with_alpha(0.45f) : kHover;
    assets.push(ui::Container<PaneMsg>(top_text(fmt::format("{} {}", shown, mark), 11, kLight))
                    .padding(ui::Padding{2, 6})
                    .style([fill](const ui::Theme& t) {
                      ui::ContainerStyle s;
                      s.background = ui::Background{fill};
                      s.border = ui::Border{kRule, 1, ui::Radius{t.radius_small}};
                      return s;
                    }));
  }
  col.push(std::move(assets.spacing(6)));
  return ui::Container<PaneMsg>(std::move(col))
      .padding(8)
      .width(ui::Length::fixed(360))
      .style(card_container_style);
}

}  // namespace

std::vector<GexEventMark> gex_event_marks(const std::vector<TopCardEvent>& events, std::string_view setting,
                                          int64_t now_ms) {
  std::vector<GexEventMark> marks;
  if (setting == "off") return marks;
  for (size_t i = 0; i < events.size(); ++i) {
    const TopCardEvent& e = events[i];
    GexEventMark m;
    m.time = e.ts_ms;
    m.colour = e.colour;
    m.item = int64_t(i);
    if (setting == "all") {
      const std::string text = e.kind == 1 ? "Vexil: " + e.title : e.title;
      if (e.kind != 1 || e.impact >= 2)
        m.title = "News · " + (char_count(text) > 48 ? first_chars(text, 47) + "…" : text);
      m.width = e.kind == 0 && e.impact == 3 ? 2.0f : 1.0f;
      m.style = e.kind == 0 ? 0 : e.kind == 2 ? 1 : 2;
    } else {
      if (e.kind != 0 || e.impact != 3 || std::llabs(e.ts_ms - now_ms) > 7'200'000) continue;
      m.width = 2.0f;
      m.style = 0;
    }
    marks.push_back(std::move(m));
  }
  return marks;
}

int statement_risk_level(double risk) {
  if (risk >= 0.9) return 5;
  if (risk >= 0.8) return 4;
  if (risk >= 0.66) return 3;
  if (risk >= 0.33) return 2;
  return 1;
}

int gauge_reading_level(int64_t r) {
  if (r > 74) return 5;
  if (r > 54) return 4;
  if (r < 33) return 0;
  return 3;
}

ToolElement gex_card_chip(std::string_view label, std::string_view value, ui::Color value_colour) {
  ui::Row<PaneMsg> row;
  row.push(top_text(label, 10, shell_colors::kMuted).wrapping(ui::Wrapping::None))
      .push(top_text(value, 11, value_colour).wrapping(ui::Wrapping::None));
  row.spacing(5).align(ui::Alignment::Center);
  return ui::Container<PaneMsg>(std::move(row)).padding(ui::Padding{2, 8}).style([](const ui::Theme& t) {
    ui::ContainerStyle s;
    s.background = ui::Background{shell_colors::kHover};
    s.text_color = shell_colors::kLight;
    s.border = ui::Border{shell_colors::kRule, 1, ui::Radius{t.radius_small}};
    return s;
  });
}

GexTopCards gex_top_cards(const TopCardsInputs& in) {
  GexTopCards out;
  out.marks = gex_event_marks(in.events_en, pane_view::param_text(in.params, "events"), in.now_ms);
  const bool ar = in.lang == Lang::ar;
  const float w = std::isfinite(in.width) ? in.width : 1600, h = std::isfinite(in.height) ? in.height : 1000;
  ui::Column<PaneMsg> stack;
  stack.spacing(4).width(ui::Length::fill());
  const bool chips = h >= 440 && !in.gauge.empty();
  if (chips) {
    const TopCardGauge& g = in.gauge;
    ui::Row<PaneMsg> row;
    if (g.state != 2) {
      const bool open = pane_view::param_text(in.params, "vexilcard") == "on";
      ui::Button<PaneMsg> b{gex_card_chip(ar ? "مقياس فيكسل" : "Vexil-o-Meter",
                                          g.state == 1 ? fmt::format("{} · {}", g.text, g.reading) : g.text, g.colour)};
      b.padding(0)
          .style([](const ui::Theme&, ui::ButtonStatus) { return ui::ButtonStyle{}; })
          .on_press(PaneMsg{PaneMsg::SetParam{"vexilcard", open ? "off" : "on"}});
      row.push(std::move(b));
    }
    if (g.climate)
      row.push(gex_card_chip(ar ? "مناخ السوق" : "Climate", climate_word(*g.climate, in.lang), shell_colors::kBlue));
    if (g.theoretical) row.push(gex_card_chip(ar ? "القيمة النظرية" : "Theoretical", *g.theoretical, shell_colors::kBlue));
    if (g.next_title)
      row.push(gex_card_chip(ar ? "التالي" : "Next",
                             fmt::format("{} {} {}", *g.next_title, ny_clock(g.next_ms), ar ? "بتوقيت نيويورك" : "ET"),
                             shell_colors::kLight));
    row.spacing(8);
    stack.push(ui::WrappingRow<PaneMsg>(std::move(row)));
  }
  const bool tape_room = w >= 600 && h >= 640;
  if (pane_view::param_text(in.params, "tapespeed") != "off" && tape_room && !in.events_en.empty() && in.tape)
    if (std::optional<ToolElement> tape = in.tape()) stack.push(std::move(*tape));
  const bool card = pane_view::param_text(in.params, "vexilcard") == "on" && h >= 820;
  if (card) stack.push(statement_card(in));
  if (chips || card || tape_room) out.cards = ToolElement(std::move(stack));
  return out;
}

}  // namespace kova::tools::realtime_gex
