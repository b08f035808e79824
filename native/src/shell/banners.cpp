#include "native/src/shell/banners.h"

#include <fmt/format.h>

#include "native/src/shell/chrome_texts.h"
#include "native/src/shell/group_labels.h"
#include "native/src/shell/shell_styles.h"
#include "native/src/shell/text_widgets.h"
#include "native/src/shell/window_layers.h"
#include "toolkit/controls/button.h"
#include "toolkit/input/bidi.h"
#include "toolkit/text/text_functions.h"
#include "toolkit/widget/container.h"
#include "toolkit/widget/flex.h"
#include "toolkit/widget/row.h"
#include "toolkit/widget/space.h"

namespace kova {

namespace banners_detail {

using Msg = ShellMsg;
using namespace shell_colors;

ShellElement card(ui::Column<Msg> column, ui::Color border, std::string id) {
  return ui::Container<Msg>(std::move(column.spacing(5).width(ui::Length::fill())))
      .id(std::move(id))
      .padding(ui::Padding(12))
      .width(ui::Length::fill())
      .style(fill_style(kHover, border, 6));
}

}  // namespace banners_detail

ShellElement banner_button(std::string_view text, ShellMsg message, bool primary) {
  using Msg = ShellMsg;
  return ui::Button<Msg>(bidi_text<Msg>(text).size(12).color(shell_colors::kLight).wrapping(ui::Wrapping::None))
      .on_press(std::move(message))
      .padding(ui::Padding(4, 10))
      .style([primary](const ui::Theme&, ui::ButtonStatus st) {
        ui::ButtonStyle b;
        const bool filled = primary || st == ui::ButtonStatus::Hovered || st == ui::ButtonStatus::Pressed;
        b.background = ui::Background{filled ? shell_colors::kDimBorder : banners_detail::kHover};
        b.text_color = shell_colors::kLight;
        b.border = ui::Border{ui::Color::rgb8(0, 0, 0, 0), 0, 4};
        return b;
      });
}

ui::Text<ShellMsg> bidi_paragraph_text(std::string_view text) {
  if (ui::base_direction(text) != ui::BaseDirection::RightToLeft) return bidi_text<ShellMsg>(text);
  return ui::Text<ShellMsg>("\u200F" + ui::isolate_ltr_runs(text))
      .font(face(kFaceArabic))
      .line_height(ui::LineHeight::relative(1.3f))
      .shaping(ui::Shaping::Advanced)
      .wrapping(ui::Wrapping::Word);
}

std::string banner_time_text(int64_t at_ms) {
  const int64_t secs = at_ms >= 0 ? at_ms / 1000 : -((-at_ms + 999) / 1000);
  const int64_t s = ((secs % 86'400) + 86'400) % 86'400;
  return fmt::format("{:02}:{:02}:{:02} UTC", s / 3600, s / 60 % 60, s % 60);
}

ShellElement alert_banner_card(const ShellAlertBanner& b, ShellWindowId window, bool ar) {
  using Msg = ShellMsg;
  namespace d = banners_detail;
  std::vector<ShellElement> header;
  if (b.replay_day)
    header.push_back(bidi_text<Msg>(fmt::format(fmt::runtime(ar ? "إعادة {} · تنبيه" : "REPLAY {} · ALERT"), *b.replay_day))
                         .size(10)
                         .color(shell_colors::kBlue)
                         .wrapping(ui::Wrapping::None));
  else
    header.push_back(bidi_text<Msg>(ar ? "تنبيه" : "ALERT").size(10).color(shell_colors::kMuted));
  header.push_back(text_label<Msg>(banner_time_text(b.at_ms)).size(11).color(shell_colors::kMuted));
  header.push_back(ui::Space<Msg>(ui::Length::fill(), ui::Length::shrink()));
  switch (b.author) {
    case ShellAlertBanner::Author::agent:
      header.push_back(bidi_text<Msg>(ar ? "الوكيل" : "AGENT").size(10).color(shell_colors::kViolet));
      break;
    case ShellAlertBanner::Author::builtin:
      header.push_back(bidi_text<Msg>("KOVA").size(10).color(shell_colors::kSoft));
      break;
    case ShellAlertBanner::Author::member:
      header.push_back(bidi_text<Msg>(ar ? "قاعدتي" : "BY ME").size(10).color(shell_colors::kMuted));
      break;
  }
  std::vector<ShellElement> buttons;
  buttons.push_back(banner_button(ar ? "اعرضه" : "Show me", Msg{shell_msg::ShowAlert{window, b.id}}, true));
  buttons.push_back(banner_button(ar ? "صمت 10 دقائق" : "Quiet for 10 min", Msg{shell_msg::QuietAlert{b.id}}, false));
  buttons.push_back(banner_button(ar ? "إغلاق" : "Dismiss", Msg{shell_msg::DismissAlert{b.id}}, false));
  ui::Column<Msg> column;
  column.push(row_in_reading_order<Msg>(std::move(header), ar).spacing(8).align(ui::Alignment::Center).width(ui::Length::fill()))
      .push(bidi_text<Msg>(alert_kind_label(b.source, b.label, ar)).size(14).color(shell_colors::kLight))
      .push(bidi_text<Msg>(b.line).size(13).color(shell_colors::kLight))
      .push(bidi_text<Msg>(b.caveat).size(11).color(shell_colors::kMuted))
      .push(row_in_reading_order<Msg>(std::move(buttons), ar).spacing(6));
  column.align(ar ? ui::Alignment::End : ui::Alignment::Start);
  return d::card(std::move(column), d::kDimBorder, fmt::format("banner-{}", b.id));
}

ShellElement agent_note_card(const ShellAgentNote& n, bool ar) {
  using Msg = ShellMsg;
  namespace d = banners_detail;
  std::vector<ShellElement> header;
  header.push_back(bidi_text<Msg>(ar ? "من وكيلك" : "FROM YOUR AGENT").size(10).color(shell_colors::kViolet));
  header.push_back(ui::Space<Msg>(ui::Length::fill(), ui::Length::shrink()));
  header.push_back(ui::Button<Msg>(bidi_text<Msg>(ar ? "إغلاق" : "Dismiss").size(12).wrapping(ui::Wrapping::None))
                       .on_press(Msg{shell_msg::DismissAgentNote{n.id}})
                       .padding(ui::Padding(4, 10))
                       .style(plain_button_style));
  ui::Column<Msg> column;
  column.push(row_in_reading_order<Msg>(std::move(header), ar).spacing(8).align(ui::Alignment::Center).width(ui::Length::fill()))
      .push(bidi_paragraph_text(n.title).size(14).color(shell_colors::kLight))
      .push(bidi_paragraph_text(n.body).size(12).color(shell_colors::kLight));
  column.align(ar ? ui::Alignment::End : ui::Alignment::Start);
  return d::card(std::move(column), shell_colors::kViolet, fmt::format("note-{}", n.id));
}

ShellElement banner_layer(const ShellState& s, ShellWindowId window, ShellElement content) {
  using Msg = ShellMsg;
  if (s.banners.empty() && s.agent_notes.empty()) return content;
  const bool ar = s.arabic();
  ui::Column<Msg> cards;
  cards.spacing(8).width(ui::Length::fixed(360));
  for (const ShellAlertBanner& b : s.banners) cards.push(alert_banner_card(b, window, ar));
  for (const ShellAgentNote& n : s.agent_notes) cards.push(agent_note_card(n, ar));
  ShellElement layer = ui::Container<Msg>(std::move(cards))
                           .width(ui::Length::fill())
                           .height(ui::Length::fill())
                           .padding(ui::Padding{16, 16, 36, 16})
                           .align_x(ui::Horizontal::Right)
                           .align_y(ui::Vertical::Bottom);
  return with_banner_layer<Msg>(std::move(content), std::move(layer));
}

}  // namespace kova
