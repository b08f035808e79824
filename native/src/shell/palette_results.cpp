#include "native/src/shell/palette_results.h"

#include <fmt/format.h>

#include "native/src/shell/group_labels.h"
#include "native/src/shell/shell_styles.h"
#include "native/src/shell/shell_view.h"
#include "native/src/shell/text_widgets.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/mouse_area.h"
#include "toolkit/input/text_input.h"
#include "toolkit/input/text_input_core.h"
#include "toolkit/widget/row.h"

namespace kova {

namespace palette_results_detail {

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

bool holds(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace palette_results_detail

std::vector<PaletteRow> palette_results(const ShellState& s, std::string_view query) {
  return palette_results(query, s.lang, s.chrome.replaying);
}

std::vector<PaletteRow> palette_results(std::string_view query, Lang lang, bool replay_running) {
  namespace d = palette_results_detail;
  const bool ar = is_arabic(lang);
  const std::string q = d::ascii_lower(query);
  std::vector<PaletteRow> rows;
  if (!q.empty()) {
    const std::string_view replay = "replay", back = "back to live", arabic_word = "إعادة";
    if ((q.size() <= replay.size() && replay.starts_with(q)) || std::string_view(q).starts_with(replay) ||
        back.starts_with(q) || arabic_word.starts_with(query)) {
      PaletteRow r;
      r.kind = PaletteRow::Kind::ReplayRow;
      r.label = replay_running ? (ar ? "الإعادة… (تحكّم أو عودة إلى المباشر)" : "Replay… (steer, or back to live)")
                                   : (ar ? "إعادة جلسة مسجّلة…" : "Replay a recorded session…");
      r.kind_label = ar ? "الجلسة" : "Session";
      rows.push_back(std::move(r));
    }
  }
  for (const ToolRef& t : TOOLS) {
    if (rows.size() >= 8) break;
    const bool match = q.empty() || d::holds(d::ascii_lower(t->title(Lang::en)), q) ||
                       d::holds(t->title(Lang::ar), query) || d::holds(d::ascii_lower(t->group()), q) ||
                       d::holds(t->id(), q);
    if (!match) continue;
    rows.push_back({std::string(t->title(lang)), PaletteRow::Kind::ToolRow, std::string(t->id()),
                    std::string(group_label(t->group(), ar))});
  }
  std::string ticker(query);
  for (char& c : ticker)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  const bool letters = !ticker.empty() && ticker.size() <= 6 &&
                       std::all_of(ticker.begin(), ticker.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  if (letters) {
    PaletteRow r;
    r.kind = PaletteRow::Kind::TickerRow;
    r.value = ticker;
    r.label = fmt::format(fmt::runtime(ar ? "اعرض {} في اللوحة المختارة" : "Show {} in the chosen pane"), ticker);
    r.kind_label = ar ? "رمز" : "Ticker";
    rows.insert(rows.begin() + std::ptrdiff_t(std::min<std::size_t>(rows.size(), 3)), std::move(r));
  }
  return rows;
}

std::optional<ui::Element<ShellMsg>> palette_overlay(const ShellState& s, ShellWindowId window) {
  using Msg = ShellMsg;
  if (s.palette_window != window) return std::nullopt;
  const bool ar = s.arabic();
  ui::Column<Msg> card;
  card.spacing(8);
  card.push(ui::TextInput<Msg>(ar ? "انتقل إلى أداة أو رمز" : "Jump to a tool or a ticker", s.palette_query)
                .id("palette")
                .size(14)
                .padding(ui::Padding(10, 12))
                .on_change([](std::string t) { return Msg{shell_msg::PaletteInput{std::move(t)}}; })
                .on_submit(Msg{shell_msg::PaletteChoose{std::nullopt, window}})
                .style([](const ui::Theme& t, ui::TextInputStatus st) {
                  ui::TextInputStyle style = ui::default_text_input_style(t, st);
                  style.background = ui::Background{shell_colors::kBackdrop};
                  style.border = ui::Border{shell_colors::kDimBorder, 1, 4};
                  style.placeholder = shell_colors::kMuted;
                  style.icon = shell_colors::kMuted;
                  style.value = shell_colors::kWhiteText;
                  style.selection = shell_colors::kBlue.with_alpha(0.4f);
                  return style;
                }));
  const std::vector<PaletteRow> rows = palette_results(s, s.palette_query);
  if (!rows.empty()) {
    ui::Column<Msg> list;
    list.spacing(1).width(ui::Length::fill());
    for (std::size_t n = 0; n < rows.size(); ++n) {
      const bool lit = n == s.palette_selected;
      std::vector<ui::Element<Msg>> parts;
      parts.push_back(bidi_text_owned<Msg>(rows[n].label).size(13).color(lit ? shell_colors::kWhiteText : shell_colors::kLight));
      parts.push_back(text_auto_direction<Msg>(rows[n].kind_label).size(9).color(shell_colors::kMuted));
      list.push(ui::Button<Msg>(row_in_reading_order<Msg>(std::move(parts), ar).spacing(8).align(ui::Alignment::Center))
                    .width(ui::Length::fill())
                    .padding(ui::Padding(7, 12))
                    .on_press(Msg{shell_msg::PaletteChoose{std::pair{uint8_t(rows[n].kind), rows[n].value}, window}})
                    .style([lit](const ui::Theme&, ui::ButtonStatus st) {
                      ui::ButtonStyle b;
                      if (lit || st == ui::ButtonStatus::Hovered) b.background = ui::Background{shell_colors::kRule};
                      b.text_color = shell_colors::kLight;
                      b.border.radius = 4;
                      return b;
                    }));
    }
    card.push(std::move(list));
  }
  card.push(bidi_text<Msg>(ar ? "Enter يفتح · ↑ ↓ اختيار · Esc يغلق" : "Enter opens · ↑ ↓ choose · Esc closes")
                .size(10)
                .color(shell_colors::kMuted));
  const float radius = std::min(ui::current_theme().radius_large, 12.0f);
  auto boxed = ui::Container<Msg>(std::move(card))
                   .width(ui::Length::fixed(520))
                   .padding(ui::Padding(10))
                   .style(fill_style(shell_colors::kCard, shell_colors::kDimBorder, radius));
  auto layer = ui::Container<Msg>(ui::Element<Msg>(std::move(boxed)))
                   .width(ui::Length::fill())
                   .height(ui::Length::fill())
                   .padding(ui::Padding(70, 0))
                   .align_x(ui::Horizontal::Center)
                   .align_y(ui::Vertical::Top)
                   .style(fill_style(shell_colors::kBackdrop.with_alpha(0.55f)));
  // The arrow keys move the highlight while the search field has the keys.
  return ui::Element<Msg>(ui::MouseArea<Msg>(ui::Element<Msg>(arrow_keys(ui::Element<Msg>(std::move(layer)))))
                              .on_press(Msg{shell_msg::ClosePalette{}}));
}

std::optional<ShellPaneId> focused_pane(const ShellState& s, ShellWindowId window) {
  auto w = s.windows.find(window);
  if (w == s.windows.end()) return std::nullopt;
  if (w->second.focused && w->second.panes.count(*w->second.focused)) return w->second.focused;
  if (w->second.panes.empty()) return std::nullopt;
  return w->second.panes.begin()->first;
}

}  // namespace kova
