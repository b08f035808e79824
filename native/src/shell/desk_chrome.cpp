#include <algorithm>
#include <cmath>

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>
#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "core/base/version.h"
#include "core/live/live_session.h"
#include "core/text/number_text.h"
#include "core/market/market_kind.h"
#include "core/text/utf8.h"
#include "core/time/market_calendar.h"
#include "native/src/shell/chrome_texts.h"
#include "native/src/shell/desk_chrome.h"
#include "native/src/shell/feed_chip.h"
#include "native/src/shell/group_labels.h"
#include "native/src/shell/market_strip.h"
#include "native/src/shell/palette_results.h"
#include "native/src/shell/pane_sources.h"
#include "native/src/shell/shell_styles.h"
#include "native/src/shell/shell_view.h"
#include "native/src/shell/text_widgets.h"
#include "native/src/ui/layout_widgets.h"
#include "toolkit/controls/scrollable.h"
#include "toolkit/input/text_input.h"
#include "toolkit/input/text_input_core.h"
#include "toolkit/widget/space.h"

namespace kova {

namespace desk_chrome_detail {

using Msg = ShellMsg;

constexpr ui::Color kBlue = ui::Color::rgb8(66, 165, 245);
constexpr ui::Color kTitleGrey = ui::Color::rgb8(178, 181, 190);
constexpr ui::Color kDimGlyph = ui::Color::rgb8(54, 58, 69);
constexpr ui::Color kOrange = ui::Color::rgb8(255, 152, 0);
constexpr ui::Color kAmber = ui::Color::rgb8(255, 183, 77);

ShellElement glyph(uint32_t cp, float size, std::optional<ui::Color> colour = std::nullopt) {
  ui::Text<Msg> t(utf8_of(cp));
  t.font(face(kFaceIcons)).size(size).wrapping(ui::Wrapping::None);
  if (colour) t.color(*colour);
  return t;
}

ShellElement dot(ui::Color c, float size, float radius) {
  return ui::Container<Msg>(ui::Space<Msg>(ui::Length::fixed(size), ui::Length::fixed(size)))
      .width(ui::Length::fixed(size))
      .height(ui::Length::fixed(size))
      .style(fill_style(c, std::nullopt, radius));
}

ShellElement window_button(uint32_t cp, Msg message, std::string_view hint) {
  return with_tooltip<Msg>(sized_button<Msg>(glyph(cp, 14), std::move(message), false, 24, 24), hint,
                           ui::TooltipPosition::Bottom);
}

// Whether the feed's subscribe arguments are served by the stream.
bool feed_served(const LiveFeedRequest& feed, double floor) {
  boost::system::error_code ec;
  const boost::json::value v = boost::json::parse(feed.args_json, ec);
  const boost::json::object* params = !ec && v.is_object() ? &v.as_object() : nullptr;
  return live::tape_sub_from_params(feed.channel, params, floor);
}

// Unicode letters and numbers; everything else separates words.
bool word_char(UChar32 c) {
  if (u_isUAlphabetic(c)) return true;
  const int8_t t = u_charType(c);
  return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

std::vector<std::vector<UChar32>> words_of(std::string_view text) {
  std::vector<std::vector<UChar32>> words;
  std::vector<UChar32> cur;
  int32_t i = 0;
  const int32_t n = int32_t(std::min<std::size_t>(text.size(), INT32_MAX));
  while (i < n) {
    UChar32 c;
    U8_NEXT(text.data(), i, n, c);
    if (c >= 0 && word_char(c)) {
      cur.push_back(c);
    } else if (!cur.empty()) {
      words.push_back(std::move(cur));
      cur.clear();
    }
  }
  if (!cur.empty()) words.push_back(std::move(cur));
  return words;
}

std::string upper_text(const std::vector<UChar32>& cps) {
  std::string out;
  for (UChar32 c : cps) append_utf8(out, char32_t(u_toupper(c)));
  return out;
}

}  // namespace desk_chrome_detail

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
    if (auto p = pane.params.find("tool"); p != pane.params.end())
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

ShellElement pane_title_bar(const PaneBodyCtx& ctx, ShellPaneId pane_id, const ShellPane& pane, bool maximised) {
  namespace d = desk_chrome_detail;
  using Msg = ShellMsg;
  static const ShellState kEmpty;
  const ShellState& s = ctx.state ? *ctx.state : kEmpty;
  const bool ar = ctx.arabic;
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
      left.push_back(ui::TextInput<Msg>("SPX", pane.pending_symbol)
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
      content.push_back(ui::Text<Msg>(pane.symbol)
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
      if (menu_open)
        left.push_back(std::move(button));
      else
        left.push_back(with_tooltip<Msg>(std::move(button),
                                         ar ? "غيّر الأصل (بحث، الأخيرة، الأنشط، ربط)"
                                            : "Change the underlying (search, recent, most active, link)",
                                         ui::TooltipPosition::Bottom));
    }
  }
  if (!narrow && pane.tool && tool_axis_params((*pane.tool)->id())) {
    const bool own = pane.params.count("_own") != 0;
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
  auto left_box = ui::Container<Msg>(row_in_reading_order<Msg>(std::move(left), ar).spacing(8).align(ui::Alignment::Center))
                      .height(ui::Length::fixed(33))
                      .align_y(ui::Vertical::Center)
                      .clip(true);
  auto right_box = ui::Container<Msg>(row_in_reading_order<Msg>(std::move(right), ar).spacing(0).align(ui::Alignment::Center))
                       .height(ui::Length::fixed(33))
                       .align_y(ui::Vertical::Center);
  std::vector<ShellElement> row;
  row.push_back(std::move(left_box));
  row.push_back(ui::Space<Msg>(ui::Length::fill(), ui::Length::shrink()));
  row.push_back(std::move(right_box));
  const ui::Theme& theme = ui::current_theme();
  const bool aurora = theme.rounded_chrome;
  const float radius = aurora ? std::max(theme.radius_large - 1, 0.0f) : 0.0f;
  return ui::Container<Msg>(row_in_reading_order<Msg>(std::move(row), ar).width(ui::Length::fill()).align(ui::Alignment::Center))
      .width(ui::Length::fill())
      .height(ui::Length::fixed(kPaneTitleHeight))
      .padding(ui::Padding(0, 8))
      .align_y(ui::Vertical::Center)
      .style([radius, focused, aurora](const ui::Theme&) {
        ui::ContainerStyle st;
        st.text_color = shell_colors::kLight;
        st.background = ui::Background{focused || aurora ? ui::Color::rgb8(0x16, 0x1A, 0x25) : ui::Color::rgb8(0x13, 0x17, 0x22)};
        if (aurora) st.border.radius = ui::Radius(radius, radius, 0, 0);
        return st;
      });
}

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
  std::vector<UChar32> picked;
  for (const auto& w : d::words_of(local))
    for (UChar32 c : w)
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
      .push(ui::Container<Msg>(row_in_reading_order<Msg>(std::move(items), ar)
                                   .spacing(12)
                                   .width(ui::Length::fill())
                                   .align(ui::Alignment::Center))
                .width(ui::Length::fill())
                .height(ui::Length::fixed(kTopBarHeight - 1))
                .padding(ui::Padding(0, 12))
                .align_y(ui::Vertical::Center)
                .style([](const ui::Theme&) {
                  ui::ContainerStyle st;
                  st.background = ui::Background{shell_colors::kCard};
                  st.text_color = shell_colors::kLight;
                  return st;
                }))
      .push(horizontal_rule<Msg>());
}

std::vector<std::string> live_follow_list(const ShellState& s) {
  std::vector<std::string> out;
  for (const auto& [wid, w] : s.windows)
    for (const auto& [pid, pane] : w.panes) {
      if (!pane.tool) continue;
      const std::string_view id = (*pane.tool)->id();
      const ReadParams params{pane.symbol, &pane.params, lang_from_arabic(s.arabic()), s.wall_clock};
      for (const LiveFeedRequest& feed : (*pane.tool)->live_feeds(params, Answers{id, s.cache})) {
        if (feed.channel != "zqf") continue;
        boost::system::error_code ec;
        const boost::json::value v = boost::json::parse(feed.args_json, ec);
        if (ec || !v.is_object()) continue;
        const auto* list = v.as_object().if_contains("symbols");
        if (!list || !list->is_array()) continue;
        for (const boost::json::value& e : list->as_array())
          if (e.is_string() && std::find(out.begin(), out.end(), e.as_string()) == out.end())
            out.emplace_back(e.as_string());
      }
    }
  return out;
}

ShellElement status_chip(bool ar, std::string_view label, std::string_view value) {
  using Msg = ShellMsg;
  std::vector<ShellElement> parts;
  parts.push_back(bidi_text<Msg>(label).size(11).color(shell_colors::kMuted).wrapping(ui::Wrapping::None));
  parts.push_back(text_label<Msg>(value).size(11).color(shell_colors::kLight));
  return row_in_reading_order<Msg>(std::move(parts), ar).spacing(5).align(ui::Alignment::Center);
}

// The window's status line: feed state, prints per second, delay, what the
// live stream follows, held prints, redraws, the last notice, the desk and
// the version.
ShellElement status_bar(const ShellState& s, ShellWindowId window) {
  namespace d = desk_chrome_detail;
  using Msg = ShellMsg;
  const bool ar = s.arabic();
  const ChromeFacts& f = s.chrome;
  const FeedState state = feed_quiet_check(f);
  std::vector<ShellElement> items;
  {
    ui::Color dot;
    std::string text;
    switch (state.kind) {
      case FeedState::Live: dot = ui::Color::rgb8(77, 208, 196); text = ar ? "متصل" : "Connected"; break;
      case FeedState::Replaying: dot = d::kBlue; text = ar ? "إعادة" : "Replay"; break;
      case FeedState::Delayed: dot = d::kOrange; text = ar ? "متصل · التدفق هادئ" : "Connected · the feed is quiet"; break;
      case FeedState::Offline: dot = shell_colors::kRed; text = ar ? "غير متصل" : "Not connected"; break;
    }
    if (state.kind == FeedState::Replaying && f.replay)
      text = fmt::format(fmt::runtime(ar ? "إعادة {} · {}" : "REPLAY {} · {}"), f.replay->day, replay_status_text(*f.replay, ar));
    std::vector<ShellElement> row;
    row.push_back(d::dot(dot, 6, 3));
    row.push_back(bidi_text<Msg>(text).size(11).wrapping(ui::Wrapping::None).color(
        state.kind == FeedState::Replaying ? d::kBlue : shell_colors::kMuted));
    items.push_back(row_in_reading_order<Msg>(std::move(row), ar).spacing(6).align(ui::Alignment::Center));
  }
  if (state.kind != FeedState::Offline) {
    std::vector<ShellElement> feed;
    feed.push_back(status_chip(ar, ar ? "التدفق" : "Feed", format_int_grouped(std::round(f.prints_per_second))));
    feed.push_back(bidi_text<Msg>(ar ? "صفقة / ث" : "prints / s").size(11).color(shell_colors::kMuted).wrapping(ui::Wrapping::None));
    feed.push_back(ui::activity_sparkline<Msg>(f.rate_history, ui::Length::fixed(64), ui::Length::fixed(14)));
    items.push_back(row_in_reading_order<Msg>(std::move(feed), ar).spacing(5).align(ui::Alignment::Center));
    if (const auto delay = feed_delay_reading(f); delay && !f.replaying)
      items.push_back(status_chip(ar, ar ? "التأخير" : "Delay", feed_delay_text(*delay)));
    if (const std::vector<std::string> follows = live_follow_list(s); !follows.empty()) {
      std::string joined;
      for (const std::string& sym : follows) joined += (joined.empty() ? "" : ", ") + sym;
      items.push_back(with_tooltip<Msg>(
          status_chip(ar, ar ? "ZQF المباشر يتتبع" : "Live ZQF follows", fmt::format("{} · {}/12", joined, follows.size())),
          ar ? "الأصول التي يتتبعها بث ZQF المباشر (المحتسب من شريطنا) للوحاتك الآن، 12 على الأكثر. ليس ZQF 2 (صفوف المنصة المخزنة) ولا شريط سلسلة Stable (جلب منفصل)."
             : "The underlyings the live ZQF stream (counted from our own tape) follows for your panes now, at most 12. Not ZQF 2 (the platform's stored rows) and not the Stable chain bar (a separate fetch).",
          ui::TooltipPosition::Top));
    }
  }
  if (f.held_prints != 0) items.push_back(status_chip(ar, ar ? "محفوظ" : "Held", format_int_grouped(double(f.held_prints))));
  const std::size_t frames = s.frame_ring ? s.frame_ring->size() : 0;
  items.push_back(status_chip(ar, ar ? "الرسم" : "Redraw", fmt::format("{} /s", frames / std::max<std::size_t>(s.windows.size(), 1))));
  if (!f.status_notice.empty())
    items.push_back(bidi_text<Msg>(f.status_notice).size(11).color(d::kTitleGrey).wrapping(ui::Wrapping::None));
  items.push_back(ui::Space<Msg>(ui::Length::fill(), ui::Length::shrink()));
  {
    const auto w = s.windows.find(window);
    const std::size_t panes = w == s.windows.end() ? 0 : w->second.panes.size();
    std::string_view name = s.desk_name;
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    const std::string desk = name.empty() ? std::string(ar ? "مكتب غير محفوظ" : "unsaved desk")
                             : holds_rtl_letters(name) ? "\u2068" + std::string(name) + "\u2069"
                                                       : std::string(name);
    items.push_back(bidi_text<Msg>(fmt::format(fmt::runtime(ar ? "{} لوحات · {}" : "{} panes · {}"), panes, desk))
                        .size(11)
                        .color(shell_colors::kMuted)
                        .wrapping(ui::Wrapping::None));
  }
  items.push_back(text_label<Msg>(fmt::format("v{}", kVersion)).size(11).color(shell_colors::kMuted));
  return ui::Column<Msg>()
      .width(ui::Length::fill())
      .push(horizontal_rule<Msg>())
      .push(ui::Container<Msg>(row_in_reading_order<Msg>(std::move(items), ar).spacing(16).width(ui::Length::fill()).align(ui::Alignment::Center))
                .width(ui::Length::fill())
                .height(ui::Length::fixed(kStatusBarHeight - 1))
                .padding(ui::Padding(0, 12))
                .align_y(ui::Vertical::Center)
                .style([](const ui::Theme&) {
                  ui::ContainerStyle st;
                  st.background = ui::Background{shell_colors::kCard};
                  st.text_color = shell_colors::kLight;
                  return st;
                }));
}

}  // namespace kova
