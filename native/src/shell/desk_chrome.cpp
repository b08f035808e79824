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

#include "toolkit/controls/mouse_area.h"
#include "native/src/shell/feed_chip.h"
#include "native/src/shell/group_labels.h"
#include "native/src/shell/market_strip.h"
#include "native/src/shell/palette_results.h"
#include "native/src/shell/pane_sources.h"
#include "native/src/shell/shell_styles.h"
#include "native/src/shell/text_widgets.h"
#include "native/src/ui/layout_widgets.h"
#include "toolkit/controls/mouse_area.h"
#include "toolkit/controls/scrollable.h"
#include "toolkit/input/text_input.h"
#include "toolkit/input/text_input_core.h"
#include "toolkit/widget/space.h"

namespace kova {

// ---- Pane title bar ----

std::optional<std::pair<std::string_view, std::string_view>> tool_axis_params(std::string_view id) {
  if (id == "flow-matrix") return std::pair{"dte", "strikes"};
  if (id == "flow-heatmap") return std::pair{"range", "depth"};
  if (id == "option-surface" || id == "detailed-options" || id == "volume-oi-spotgamma" ||
      id == "vertical-spotgamma-oi")
    return std::pair{"range", "strikes"};
  return std::nullopt;
}

ui::Color link_group_colour(uint8_t group) {
  switch (group) {
    case 1: return ui::Color::rgb8(0x42, 0xA5, 0xF5);
    case 2: return ui::Color::rgb8(0xF0, 0x62, 0x92);
    case 3: return ui::Color::rgb8(0xB3, 0x88, 0xFF);
    default: return ui::Color::rgb8(0x26, 0xC6, 0xDA);
  }
}

std::string pane_title_text(const ShellState& s, const ShellPane& pane) {
  const bool ar = s.arabic();
  if (!pane.tool) return ar ? "اختر أداة" : "Choose a tool";
  const Tool& tool = **pane.tool;
  if (tool.id() == "my-tool" && s.chrome.user_tool_titles) {
    if (auto p = pane.params->find("tool"); p != pane.params->end())
      if (auto titles = s.chrome.user_tool_titles(p->second))
        return ar && !titles->second.empty() ? titles->second : titles->first;
  }
  return std::string(tool.title(lang_from_arabic(ar)));
}

float pane_title_room(float width, bool several_panes, bool takes_symbol) {
  const float reserve = (several_panes ? 158.0f : 86.0f) + (takes_symbol ? 78.0f : 0.0f);
  float room = std::max(width - reserve, 0.0f);
  if (width >= 340 && width < 520) room = std::max(room - 150, 40.0f);
  return room;
}

std::optional<LiveChip> pane_live_chip(const ShellState& s, const ShellPane& pane, const PaneAsks& asks) {
  const bool ar = s.arabic();
  const ChromeFacts& f = s.chrome;
  const bool device_reads = std::any_of(asks.reads.begin(), asks.reads.end(), [](const ReadRequest& r) {
    return r.path.size() > 4 && r.path.starts_with("core:");
  });
  if (!asks.feeds.empty() && f.stream.state == 2 &&
      std::none_of(asks.feeds.begin(), asks.feeds.end(), [&](const LiveFeedRequest& feed) {
        return desk_chrome_detail::feed_served(feed, f.stream.wildcard_min_premium);
      })) {
    const double k = f.stream.wildcard_min_premium / 1000;
    return LiveChip{true,
                    ar ? fmt::format("يتطلب رمزاً أو علاوة ≥ {:.0f} ألف", k)
                       : fmt::format("polled · live needs ≥ ${:.0f}K", k),
                    shell_colors::kMuted};
  }
  if (asks.feeds.empty() && !device_reads) return std::nullopt;
  switch (feed_quiet_check(f).kind) {
    case FeedState::Replaying: return LiveChip{false, ar ? "إعادة" : "REPLAY", desk_chrome_detail::kBlue};
    case FeedState::Delayed: return LiveChip{false, ar ? "متأخر" : "DELAYED", desk_chrome_detail::kOrange};
    case FeedState::Offline: return LiveChip{false, ar ? "البث متوقف" : "LIVE OFF", shell_colors::kMuted};
    case FeedState::Live: break;
  }
  const PaneSources sources = collect_pane_sources(s, pane, asks);
  if (pane_staleness(sources.statuses, sources.now_ms).state != 255) return std::nullopt;
  return LiveChip{false, ar ? "مباشر" : "LIVE", desk_chrome_detail::kAmber};
}

ui::TitleBar<ShellMsg> pane_title_bar(const PaneBodyCtx& ctx, ShellPaneId pane_id, const ShellPane& pane, bool maximised) {
  namespace d = desk_chrome_detail;
  using Msg = ShellMsg;
  static const ShellState kEmpty;
  const ShellState& s = ctx.state ? *ctx.state : kEmpty;
  const bool ar = is_arabic(ctx.lang);
  const ShellWindowId window = ctx.window;
  const auto w = ctx.widths.find(pane_id);
  const float width = w == ctx.widths.end() ? kUnknownPaneSize : w->second;
  const bool known = std::isfinite(width);
  const bool narrow = known && width < 520;
  const bool medium = known && width >= 340 && width < 520;
  const std::optional<ShellPaneId> focus = focused_pane(s, window);
  const bool focused = focus && *focus == pane_id;
  const bool takes_symbol = pane.tool && (*pane.tool)->takes_symbol();
  // The tool is asked for its reads and feeds once for the whole bar.
  const std::optional<PaneAsks> asks = ask_pane(s, pane);

  std::vector<ShellElement> left;
  left.push_back(d::glyph(0xE0EE, 14, focused ? d::kTitleGrey : d::kDimGlyph));
  std::string title = pane_title_text(s, pane);
  if (known) title = ui::ellipsize_to_width(title, pane_title_room(width, ctx.several_panes, takes_symbol), 11);
  left.push_back(text_auto_direction<Msg>(title).size(11).wrapping(ui::Wrapping::None).color(
      focused ? shell_colors::kWhiteText : d::kTitleGrey));
  if (takes_symbol) {
    if (s.symbol_editor && s.symbol_editor->first == window && s.symbol_editor->second == pane_id) {
      left.push_back(ui::TextInput<Msg>("SPX", std::string(pane.pending_symbol))
                         .id(fmt::format("sym-{}", pane_id))
                         .font(face(kFaceMono, ui::Weight::Semibold))
                         .size(11)
                         .line_height(ui::LineHeight::relative(1.3f))
                         .width(ui::Length::fixed(84))
                         .padding(ui::Padding(2, 6))
                         .direction(ui::TextDirection::LeftToRight)
                         .style(ui::default_text_input_style)
                         .on_change([window, pane_id](std::string t) {
                           return Msg{shell_msg::SymbolEditInput{std::move(t), window, pane_id}};
                         })
                         .on_submit(Msg{shell_msg::SymbolEditSubmit{window, pane_id}}));
    } else {
      const bool menu_open = s.chooser && s.chooser->window == window && s.chooser->pane == pane_id;
      std::vector<ShellElement> content;
      const std::optional<ui::Color> link =
          pane.link ? std::optional(link_group_colour(pane.link)) : std::nullopt;
      if (link) content.push_back(d::dot(*link, 6, 3));
      content.push_back(ui::Text<Msg>(std::string(pane.symbol))
                            .font(face(kFaceMono, ui::Weight::Semibold))
                            .size(11)
                            .wrapping(ui::Wrapping::None));
      content.push_back(d::glyph(0xE071, 11, d::kTitleGrey));
      auto button = ui::Button<Msg>(row_in_reading_order<Msg>(std::move(content), ar).spacing(5).align(ui::Alignment::Center))
                        .on_press(Msg{shell_msg::OpenChooser{window, pane_id}})
                        .padding(ui::Padding(1, 6))
                        .style([link, menu_open](const ui::Theme&, ui::ButtonStatus st) {
                          ui::ButtonStyle b;
                          const bool hot = menu_open || st == ui::ButtonStatus::Hovered || st == ui::ButtonStatus::Pressed;
                          b.background = ui::Background{hot ? d::kDimGlyph : ui::Color::rgb8(0x1E, 0x22, 0x2D)};
                          b.text_color = shell_colors::kLight;
                          b.border = ui::Border{link.value_or(d::kDimGlyph), 1, 4};
                          return b;
                        });
      // A right press edits the symbol in place.
      ShellElement pressable = ui::MouseArea<Msg>(ShellElement(std::move(button)))
                                   .on_right_press(Msg{shell_msg::OpenSymbolEditor{window, pane_id}});
      if (menu_open)
        left.push_back(std::move(pressable));
      else
        left.push_back(with_tooltip<Msg>(std::move(pressable),
                                         ar ? "غيّر الأصل (بحث، الأخيرة، الأنشط، ربط)"
                                            : "Change the underlying (search, recent, most active, link)",
                                         ui::TooltipPosition::Bottom));
    }
  }
  if (!narrow && pane.tool && tool_axis_params((*pane.tool)->id())) {
    const bool own = pane.params->count("_own") != 0;
    auto chip = ui::Button<Msg>(bidi_text<Msg>(own ? (ar ? "سلسلة خاصة" : "OWN CHAIN") : (ar ? "شريط السلسلة" : "CHAIN BAR"))
                                    .size(9)
                                    .wrapping(ui::Wrapping::None)
                                    .color(own ? d::kBlue : shell_colors::kMuted))
                    .on_press(Msg{shell_msg::ToggleOwnChain{window, pane_id}})
                    .padding(ui::Padding(1, 5))
                    .style([own](const ui::Theme&, ui::ButtonStatus st) {
                      ui::ButtonStyle b;
                      if (st == ui::ButtonStatus::Hovered) b.background = ui::Background{ui::Color::rgb8(0x1E, 0x22, 0x2D)};
                      b.text_color = shell_colors::kLight;
                      b.border = ui::Border{own ? d::kBlue : d::kDimGlyph, 1, 3};
                      return b;
                    });
    left.push_back(with_tooltip<Msg>(
        std::move(chip),
        own ? (ar ? "تحتفظ بانتهائها وضرباتها. اضغط لتتبع شريط السلسلة." : "Keeps its own expiry and strikes. Press to follow the chain bar.")
            : (ar ? "تتبع شريط السلسلة. اضغط للاحتفاظ بانتهاء وضربات هذه اللوحة."
                  : "Follows the chain bar. Press to keep this pane's own expiry and strikes."),
        ui::TooltipPosition::Bottom));
  }
  if (asks) {
    if (medium) {
      if (auto chips = pane_source_chips(s, *asks, 1, true)) left.push_back(std::move(*chips));
    } else if (!narrow) {
      if (auto chips = pane_source_chips(s, *asks, !known || width >= 820 ? 2 : 1, false))
        left.push_back(std::move(*chips));
      if (auto badge = pane_status_badge(s, pane, *asks)) left.push_back(std::move(*badge));
      if (auto live = pane_live_chip(s, pane, *asks)) {
        if (live->note) {
          left.push_back(bidi_text<Msg>(live->label).size(10).wrapping(ui::Wrapping::None).color(live->colour));
        } else {
          std::vector<ShellElement> chip;
          chip.push_back(d::dot(live->colour, 6, 3));
          chip.push_back(bidi_text<Msg>(live->label).size(10).wrapping(ui::Wrapping::None).color(live->colour));
          left.push_back(row_in_reading_order<Msg>(std::move(chip), ar).spacing(5).align(ui::Alignment::Center));
        }
      }
    }
  }

  std::vector<ShellElement> right;
  right.push_back(d::window_button(0xE09C, Msg{shell_msg::SplitPane{window, pane_id, 1}},
                                   ar ? "قسّم جنباً إلى جنب" : "Split side by side"));
  right.push_back(d::window_button(0xE43E, Msg{shell_msg::SplitPane{window, pane_id, 0}},
                                   ar ? "قسّم واحداً فوق الآخر" : "Split one above the other"));
  if (ctx.several_panes) {
    if (maximised)
      right.push_back(d::window_button(0xE11F, Msg{shell_msg::RestorePane{window}}, ar ? "عودة إلى المكتب" : "Back to the desk"));
    else
      right.push_back(d::window_button(0xE117, Msg{shell_msg::MaximizePane{window, pane_id}}, ar ? "املأ النافذة" : "Fill the window"));
    right.push_back(d::window_button(0xE3B3, Msg{shell_msg::PopOutPane{window, pane_id}}, ar ? "افصل في نافذة" : "Pop out to a window"));
    right.push_back(d::window_button(0xE1B2, Msg{shell_msg::ClosePane{window, pane_id}}, ar ? "إغلاق" : "Close"));
  }
  // The title group and the buttons each take the bar's full height; the
  // free space between them is where the pane is picked up to be dragged.
  // The title group reads first: on the left, or on the right in Arabic.
  auto left_box = ui::Container<Msg>(row_in_reading_order<Msg>(std::move(left), ar).spacing(8).align(ui::Alignment::Center))
                      .height(ui::Length::fixed(kPaneTitleHeight))
                      .align_y(ui::Vertical::Center)
                      .clip(true);
  auto right_box = ui::Container<Msg>(row_in_reading_order<Msg>(std::move(right), ar).spacing(0).align(ui::Alignment::Center))
                       .height(ui::Length::fixed(kPaneTitleHeight))
                       .align_y(ui::Vertical::Center);
  ShellElement start = ar ? ShellElement(std::move(right_box)) : ShellElement(std::move(left_box));
  ShellElement end = ar ? ShellElement(std::move(left_box)) : ShellElement(std::move(right_box));
  const ui::Theme& theme = ui::current_theme();
  // Rounded chrome: the bar sits inside the pane card's 1 px edge and shows
  // the card's own fill, which is the bar's colour there.
  const bool aurora = theme.rounded_chrome;
  const float inset = aurora ? 1 : 0;
  return ui::TitleBar<Msg>(std::move(start))
      .controls(std::move(end))
      .always_show_controls(true)
      .padding(ui::Padding(inset, 8 + inset, 0, 8 + inset))
      .style([focused, aurora](const ui::Theme&) {
        ui::ContainerStyle st;
        st.text_color = shell_colors::kLight;
        if (!aurora) st.background = ui::Background{focused ? ui::Color::rgb8(0x16, 0x1A, 0x25) : ui::Color::rgb8(0x13, 0x17, 0x22)};
        return st;
      });
}

}  // namespace kova
