#include <algorithm>
#include <cmath>

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>
#include <fmt/format.h>

#include "core/base/version.h"
#include "core/market/market_kind.h"
#include "core/text/number_text.h"
#include "core/text/utf8.h"
#include "native/src/shell/chrome_parts.h"
#include "native/src/shell/chrome_texts.h"
#include "native/src/shell/desk_chrome.h"
#include "native/src/shell/feed_chip.h"
#include "native/src/shell/group_labels.h"
#include "native/src/shell/market_strip.h"
#include "native/src/shell/palette_results.h"
#include "native/src/shell/pane_sources.h"
#include "native/src/shell/shell_styles.h"
#include "native/src/shell/text_widgets.h"
#include "native/src/ui/layout_widgets.h"
#include "toolkit/controls/scrollable.h"
#include "toolkit/input/text_input.h"
#include "toolkit/input/text_input_core.h"
#include "toolkit/widget/space.h"

namespace kova {

// ---- Top bar ----

std::vector<DeskTab> desk_tabs(const ShellState& s) {
  const bool ar = s.arabic();
  std::vector<std::string> names;
  const auto saved = [&](std::string_view n) {
    return std::find(s.saved_desks.begin(), s.saved_desks.end(), n) != s.saved_desks.end();
  };
  if (s.saved_desks.empty()) {
    names.push_back(s.desk_name.empty() ? std::string(ar ? "المكتب" : "Desk") : s.desk_name);
  } else {
    if (!s.desk_name.empty() && !saved(s.desk_name)) names.push_back(s.desk_name);
    names.insert(names.end(), s.saved_desks.begin(), s.saved_desks.end());
  }
  if (names.size() > 5) names.resize(5);
  std::vector<DeskTab> tabs;
  for (std::string& n : names) {
    DeskTab t;
    t.active = s.desk_name.empty() ? (n.empty() || names.size() == 1) : n == s.desk_name;
    t.pressable = saved(n);
    t.label = holds_rtl_letters(n) ? ui::lrm_prefix_arabic("\u2068" + n + "\u2069") : n;
    t.name = std::move(n);
    tabs.push_back(std::move(t));
  }
  return tabs;
}

std::string avatar_initials(const ShellState& s) {
  namespace d = desk_chrome_detail;
  std::optional<std::string> user;
  if (s.cache)
    for (const auto& [key, entry] : *s.cache) {
      if (key.path != "/api/trade-portal/terminal/trade/capabilities" || !entry.model) continue;
      const boost::json::value* v = entry.model->get<boost::json::value>();
      if (v && v->is_object())
        if (const auto* u = v->as_object().if_contains("user"); u && u->is_string()) user = std::string(u->as_string());
      break;
    }
  if (user) {
    const auto words = d::words_of(*user);
    if (words.size() == 1) return d::upper_text({words[0].begin(), words[0].begin() + std::min<std::size_t>(2, words[0].size())});
    if (words.size() >= 2) return d::upper_text({words[0][0], words[1][0]});
  }
  const std::string_view email = s.member_email;
  const std::string_view local = email.substr(0, email.find('@'));
  std::vector<int32_t> picked;
  for (const auto& w : d::words_of(local))
    for (int32_t c : w)
      if (picked.size() < 2) picked.push_back(c);
  if (picked.empty()) return "?";
  return d::upper_text(picked);
}

ClockLines top_bar_clock(const ShellState& s) {
  const bool ar = s.arabic();
  ClockLines c;
  const int64_t ms = s.chrome.replay ? s.chrome.replay->position_ms : s.chrome.system_ms;
  c.replay = s.chrome.replay.has_value();
  c.time = ny_clock_label(ms);
  const int64_t secs = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  const MarketStateLabel label = market_state_label(secs, ar);
  c.state = std::string(label.text);
  c.state_colour = ui::Color{label.rgba[0], label.rgba[1], label.rgba[2], label.rgba[3]};
  const bool open = std::lround(label.rgba[0] * 255) == 77 && std::lround(label.rgba[1] * 255) == 208 &&
                    std::lround(label.rgba[2] * 255) == 196;
  if (!open) {
    const MarketState es = symbol_session_state("ES", ms);
    const bool holiday = c.state.starts_with("HOLIDAY") || c.state.starts_with("عطلة");
    if (!holiday && es.open) {
      c.state = ar ? "الأسهم مغلقة · العقود الآجلة مفتوحة" : "STOCKS CLOSED · FUTURES OPEN";
      c.state_colour = desk_chrome_detail::kBlue;
    } else if (es.key == "futures_break") {
      c.state = ar ? "الأسهم مغلقة · استراحة العقود الآجلة" : "STOCKS CLOSED · FUTURES BREAK";
      c.state_colour = shell_colors::kMuted;
    }
  }
  return c;
}

ShellElement top_bar(const ShellState& s, ShellWindowId window) {
  namespace d = desk_chrome_detail;
  using Msg = ShellMsg;
  const bool ar = s.arabic();
  const auto win = s.windows.find(window);
  const bool compact = win != s.windows.end() && win->second.width < 1280;
  const ui::Theme& theme = ui::current_theme();
  std::vector<ShellElement> items;

  // Brand.
  {
    std::vector<ShellElement> brand;
    const float r = std::min(theme.radius_small, 7.0f);
    brand.push_back(ui::Container<Msg>(ui::Text<Msg>("K").font(face("Kova Display")).size(14).color(d::kBlue))
                        .width(ui::Length::fixed(24))
                        .height(ui::Length::fixed(24))
                        .center()
                        .style(fill_style(d::kBlue.with_alpha(0.10f), d::kBlue.with_alpha(0.28f), r)));
    if (!compact) {
      brand.push_back(ui::Text<Msg>("KOVA").font(face("Kova Display")).size(14).color(shell_colors::kWhiteText).wrapping(ui::Wrapping::None));
      brand.push_back(bidi_text<Msg>(ar ? "المنصة" : "Terminal").size(11).color(shell_colors::kMuted).wrapping(ui::Wrapping::None));
    }
    items.push_back(row_in_reading_order<Msg>(std::move(brand), ar).spacing(8).align(ui::Alignment::Center));
  }
  // Desk tabs and the new-tab button.
  {
    std::vector<ShellElement> tabs;
    for (const DeskTab& t : desk_tabs(s)) {
      const bool rtl = holds_rtl_letters(t.name);
      auto label = ui::Text<Msg>(t.label)
                       .font(face(rtl ? kFaceArabic : kFaceLatin, t.active && !rtl ? ui::Weight::Semibold : ui::Weight::Normal))
                       .size(12)
                       .line_height(ui::LineHeight::relative(1.3f))
                       .shaping(ui::Shaping::Advanced)
                       .wrapping(ui::Wrapping::None);
      auto box = ui::Container<Msg>(std::move(label)).height(ui::Length::fixed(26)).padding(ui::Padding(0, 12)).align_y(ui::Vertical::Center);
      const bool active = t.active;
      tabs.push_back(ui::Button<Msg>(std::move(box))
                         .on_press_maybe(t.pressable ? std::optional(Msg{shell_msg::SwitchDesk{t.name}}) : std::nullopt)
                         .padding(ui::Padding(0))
                         .style([active](const ui::Theme&, ui::ButtonStatus st) {
                           ui::ButtonStyle b;
                           if (active) b.background = ui::Background{shell_colors::kRule};
                           else if (st == ui::ButtonStatus::Hovered) b.background = ui::Background{shell_colors::kHover};
                           b.text_color = active ? shell_colors::kWhiteText : shell_colors::kMuted;
                           b.border.radius = 2;
                           return b;
                         }));
    }
    tabs.push_back(with_tooltip<Msg>(sized_button<Msg>(d::glyph(0xE141, 14), Msg{shell_msg::SaveDeskAsNewTab{}}, false, 26, 26),
                                     ar ? "احفظ هذا المكتب كتبويب جديد" : "Save this desk as a new tab", ui::TooltipPosition::Bottom));
    items.push_back(ui::Container<Msg>(row_in_reading_order<Msg>(std::move(tabs), ar).spacing(2).align(ui::Alignment::Center))
                        .padding(ui::Padding(2))
                        .style(fill_style(shell_colors::kBackdrop, shell_colors::kRule, 4)));
  }
  // Palette entry.
  {
    std::vector<ShellElement> entry;
    entry.push_back(d::glyph(0xE155, 14));
    if (!compact) {
      entry.push_back(bidi_text<Msg>(ar ? "انتقل إلى أداة أو رمز" : "Jump to a tool or a ticker").size(12).wrapping(ui::Wrapping::None));
      entry.push_back(ui::Container<Msg>(ui::Text<Msg>("Ctrl K").font(face(kFaceLatin)).size(10).color(d::kTitleGrey).wrapping(ui::Wrapping::None))
                          .padding(ui::Padding(1, 5))
                          .style(fill_style(ui::Color::rgb8(0, 0, 0, 0), shell_colors::kDimBorder, 2)));
    }
    items.push_back(ui::Button<Msg>(ui::Container<Msg>(row_in_reading_order<Msg>(std::move(entry), ar).spacing(8).align(ui::Alignment::Center))
                                        .height(ui::Length::fill())
                                        .align_y(ui::Vertical::Center))
                        .on_press(Msg{shell_msg::OpenPalette{window}})
                        .width(ui::Length::fixed(compact ? 30 : 340))
                        .height(ui::Length::fixed(28))
                        .padding(ui::Padding(0, compact ? 7 : 10))
                        .style([](const ui::Theme&, ui::ButtonStatus st) {
                          const bool hot = st == ui::ButtonStatus::Hovered || st == ui::ButtonStatus::Pressed;
                          ui::ButtonStyle b;
                          b.background = ui::Background{shell_colors::kBackdrop};
                          b.text_color = hot ? shell_colors::kLight : shell_colors::kMuted;
                          b.border = ui::Border{hot ? shell_colors::kDimBorder : shell_colors::kRule, 1, 4};
                          return b;
                        }));
  }
  // Market strip, scrolling sideways when too long.
  {
    ui::Scrollbar thin;
    thin.width = thin.scroller_width = 1;
    thin.margin = 0;
    items.push_back(ui::Scrollable<Msg>(ShellElement(market_strip(s, ar)))
                        .id("desk.strip")
                        .direction(ui::ScrollDirection::horizontal_bar(thin))
                        .width(ui::Length::fill())
                        .style([](const ui::Theme& t, ui::ScrollableStatusInfo st) {
                          ui::ScrollableStyle style = ui::default_scrollable_style(t, st);
                          style.horizontal_rail = ui::RailStyle{};
                          style.horizontal_rail.scroller_color = ui::Color::rgb8(0, 0, 0, 0);
                          return style;
                        }));
  }
  // Alerts.
  {
    const uint64_t unseen = s.chrome.unseen_alerts;
    std::vector<ShellElement> bell;
    bell.push_back(d::glyph(0xE05D, 15));
    if (unseen > 0)
      bell.push_back(ui::Container<Msg>(ui::Text<Msg>(unseen < 100 ? fmt::format("{}", unseen) : std::string("99+"))
                                            .font(face(kFaceLatin, ui::Weight::Semibold))
                                            .size(10)
                                            .color(shell_colors::kBackdrop)
                                            .wrapping(ui::Wrapping::None))
                         .padding(ui::Padding(0, 5))
                         .style(fill_style(shell_colors::kLight, std::nullopt, 8)));
    const float wide = unseen > 0 ? 46 : 28;
    const float r = std::min(theme.radius_small, 6.0f);
    auto button = ui::Button<Msg>(ui::Container<Msg>(row_in_reading_order<Msg>(std::move(bell), ar).spacing(4).align(ui::Alignment::Center))
                                      .width(ui::Length::fixed(wide))
                                      .height(ui::Length::fixed(28))
                                      .center())
                      .on_press(Msg{shell_msg::OpenAlerts{window}})
                      .padding(ui::Padding(0))
                      .style([r](const ui::Theme&, ui::ButtonStatus st) {
                        const bool hot = st == ui::ButtonStatus::Hovered || st == ui::ButtonStatus::Pressed;
                        ui::ButtonStyle b;
                        if (hot) b.background = ui::Background{shell_colors::kHover};
                        b.text_color = hot ? shell_colors::kWhiteText : shell_colors::kMuted;
                        b.border.radius = r;
                        return b;
                      });
    items.push_back(with_tooltip<Msg>(std::move(button), ar ? "التنبيهات" : "Alerts", ui::TooltipPosition::Bottom));
  }
  // Agents.
  items.push_back(with_tooltip<Msg>(sized_button<Msg>(d::glyph(0xE1BB, 15), Msg{shell_msg::OpenTool{"agents", window}}, false, 28, 28),
                                    ar ? "الوكلاء (MCP)" : "Agents (MCP)", ui::TooltipPosition::Bottom));
  // Feed status chip.
  items.push_back(feed_status_chip(s, window, ar));
  // Clock and market state.
  {
    const ClockLines c = top_bar_clock(s);
    items.push_back(ui::Column<Msg>()
                        .align(ar ? ui::Alignment::Start : ui::Alignment::End)
                        .push(ui::Text<Msg>(c.time)
                                  .font(face(kFaceMono, ui::Weight::Semibold))
                                  .size(11)
                                  .wrapping(ui::Wrapping::None)
                                  .color(c.replay ? d::kBlue : shell_colors::kLight))
                        .push(bidi_text<Msg>(c.state).size(9).wrapping(ui::Wrapping::None).color(c.state_colour)));
  }
  // Language switch.
  items.push_back(ui::Button<Msg>(ui::Container<Msg>(bidi_text<Msg>(ar ? "EN" : "ع").size(13).color(d::kTitleGrey).wrapping(ui::Wrapping::None))
                                      .width(ui::Length::fixed(28))
                                      .height(ui::Length::fixed(28))
                                      .center())
                      .on_press(Msg{shell_msg::SwitchLanguage{}})
                      .padding(ui::Padding(0))
                      .style([](const ui::Theme&, ui::ButtonStatus st) {
                        ui::ButtonStyle b;
                        if (st == ui::ButtonStatus::Hovered) b.background = ui::Background{shell_colors::kHover};
                        b.text_color = d::kTitleGrey;
                        b.border = ui::Border{shell_colors::kRule, 1, 4};
                        return b;
                      }));
  // Avatar.
  items.push_back(ui::Button<Msg>(ui::Container<Msg>(ui::Text<Msg>(avatar_initials(s))
                                                         .font(face(kFaceLatin, ui::Weight::Semibold))
                                                         .size(11)
                                                         .shaping(ui::Shaping::Advanced)
                                                         .wrapping(ui::Wrapping::None))
                                      .width(ui::Length::fixed(28))
                                      .height(ui::Length::fixed(28))
                                      .center())
                      .on_press(Msg{shell_msg::OpenDeskMenu{window}})
                      .padding(ui::Padding(0))
                      .style([](const ui::Theme&, ui::ButtonStatus st) {
                        ui::ButtonStyle b;
                        b.background = ui::Background{st == ui::ButtonStatus::Hovered ? shell_colors::kDimBorder : shell_colors::kRule};
                        b.text_color = shell_colors::kLight;
                        b.border.radius = 14;
                        return b;
                      }));

  return ui::Column<Msg>()
      .width(ui::Length::fill())
      .push(d::bar_strip(row_in_reading_order<Msg>(std::move(items), ar).spacing(12), kTopBarHeight - 1))
      .push(horizontal_rule<Msg>());
}

}  // namespace kova
