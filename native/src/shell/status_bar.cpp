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

std::vector<std::string> live_follow_list(const ShellState& s) {
  std::vector<std::string> out;
  for (const auto& [wid, w] : s.windows)
    for (const auto& [pid, pane] : w.panes) {
      if (!pane.tool) continue;
      const std::string_view id = (*pane.tool)->id();
      const ReadParams params{pane.symbol, pane.params, s.lang, s.wall_clock, s.chart_sources, s.device_levels};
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
    const std::vector<std::string> built = s.live_follow ? std::vector<std::string>{} : live_follow_list(s);
    if (const std::vector<std::string>& follows = s.live_follow ? *s.live_follow : built; !follows.empty()) {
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
      .push(d::bar_strip(row_in_reading_order<Msg>(std::move(items), ar).spacing(16), kStatusBarHeight - 1));
}

}  // namespace kova
