#include "native/src/tools/realtime_gex/cards/followed_traders.h"

#include <algorithm>
#include <cmath>

#include <boost/json.hpp>
#include <fmt/format.h>

#include "core/json/json.h"
#include "core/text/outside_text.h"
#include "core/time/date_text.h"
#include "native/src/shell/shell_styles.h"
#include "native/src/shell/text_widgets.h"
#include "native/src/shell/tool_widgets.h"
#include "toolkit/controls/button.h"
#include "toolkit/widget/space.h"

namespace kova::tools::realtime_gex {

namespace {

constexpr ui::Color kNoteSalmon = ui::Color::rgb8(255, 138, 133);

ui::Text<PaneMsg> trader_text(std::string_view text, float size, ui::Color colour) {
  return bidi_text<PaneMsg>(text).size(size).color(colour);
}

int kind_rank(std::string_view kind) { return kind == "desk" ? 0 : kind == "persona" ? 1 : 2; }

ToolElement small_button(std::string_view label, std::optional<PaneMsg> message, bool strong) {
  ui::Button<PaneMsg> b{trader_text(label, 11, shell_colors::kLight).wrapping(ui::Wrapping::None)};
  b.padding(ui::Padding{1, 8})
      .style(strong ? ui::ButtonClass(plain_dark_button_style) : ui::ButtonClass(flat_dark_button_style))
      .on_press_maybe(std::move(message));
  return b;
}

}  // namespace

PaneMsg follow_request_body(std::string_view user, std::string_view path) {
  boost::json::object body;
  body["lead"] = user;
  return PaneMsg{PaneMsg::Write{"follow", std::string(path), json::write(body)}};
}

std::vector<AvailableTrader> available_traders(const boost::json::value& answer) {
  std::vector<AvailableTrader> out;
  const auto* obj = answer.if_object();
  const auto* arr = obj ? obj->if_contains("available") : nullptr;
  if (!arr || !arr->is_array()) return out;
  const auto text = [](const boost::json::object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    return v && v->is_string() ? clean_outside_text(v->get_string()) : std::string();
  };
  for (const boost::json::value& item : arr->get_array())
    if (const auto* o = item.if_object()) out.push_back({text(*o, "user"), text(*o, "state"), text(*o, "kind")});
  std::stable_sort(out.begin(), out.end(), [](const AvailableTrader& a, const AvailableTrader& b) {
    const int ka = kind_rank(a.kind), kb = kind_rank(b.kind);
    return ka != kb ? ka < kb : a.user < b.user;
  });
  return out;
}

std::optional<OpenPaneRequest> copy_trade_request(const FollowedTradeRow& trade) {
  if (trade.instrument != "option" || trade.legs.empty()) return std::nullopt;
  if (!read_path_symbol_ok(trade.chart_symbol)) return std::nullopt;
  for (const TicketLeg& l : trade.legs) {
    if (l.qty < 1 || l.qty > 10'000) return std::nullopt;
    if (!std::isfinite(l.strike) || !(l.strike > 0)) return std::nullopt;
    if (!parse_date_epoch_day(l.expiry)) return std::nullopt;
  }
  return open_ticket_with_legs(trade.chart_symbol, trade.legs, "copy");
}

ToolElement followed_traders_card(const FollowedTradersInputs& in) {
  using namespace shell_colors;
  const bool ar = in.lang == Lang::ar;
  ui::Row<PaneMsg> header;
  header.push(trader_text(ar ? "صفقات المتابَعين" : "FOLLOWED TRADES", 11, kSoft).wrapping(ui::Wrapping::None))
      .push(ui::Space<PaneMsg>::with_width(ui::Length::fill()))
      .push(trader_text(fmt::format("{} {}", in.trades.size(), ar ? "مفتوحة" : "open"), 11, kMuted)
                .wrapping(ui::Wrapping::None));
  header.width(ui::Length::fill());

  ui::Column<PaneMsg> body;
  body.spacing(4).width(ui::Length::fill());
  for (size_t i = 0; i < in.trades.size() && i < 40; ++i) {
    const FollowedTradeRow& t = in.trades[i];
    ui::Column<PaneMsg> who;
    who.push(trader_text(t.user, 11, kAmber))
        .push(trader_text(t.line_label.value_or(t.strategy + " " + t.chart_symbol), 11, kLight));
    who.width(ui::Length::fill());
    std::optional<PaneMsg> copy;
    if (std::optional<OpenPaneRequest> r = copy_trade_request(t)) copy = PaneMsg{PaneMsg::Open{std::move(*r)}};
    ui::Row<PaneMsg> row;
    row.push(std::move(who)).push(small_button(ar ? "انسخ" : "Copy", std::move(copy), false));
    row.spacing(6).align(ui::Alignment::Center).width(ui::Length::fill());
    body.push(std::move(row));
  }
  if (in.trades.empty())
    body.push(trader_text(ar ? "لا توجد صفقات مفتوحة لمن تتابعهم." : "No open trades from the traders you follow.",
                          11, kMuted));
  body.push(trader_text(ar ? "المتداولون · الشخصيات والمكتب" : "Traders · personas & desk", 10, kMuted));
  for (size_t i = 0; i < in.traders.size() && i < 12; ++i) {
    const AvailableTrader& t = in.traders[i];
    std::string_view label = ar ? "تابع" : "Follow";
    std::string_view path = kFollowPath;
    if (t.state == "pending") {
      label = ar ? "اسحب" : "Withdraw";
      path = kUnfollowPath;
    } else if (t.state == "approved") {
      label = ar ? "إلغاء المتابعة" : "Unfollow";
      path = kUnfollowPath;
    }
    ui::Row<PaneMsg> row;
    row.push(trader_text(t.user, 11, kLight).width(ui::Length::fill()))
        .push(trader_text(t.kind, 10, kMuted).wrapping(ui::Wrapping::None))
        .push(small_button(label, follow_request_body(t.user, path), t.state == "approved"));
    row.spacing(6).align(ui::Alignment::Center).width(ui::Length::fill());
    body.push(std::move(row));
  }
  if (in.follow_note) body.push(trader_text(clean_outside_text(*in.follow_note), 10, kNoteSalmon));

  ui::Column<PaneMsg> card;
  card.push(std::move(header)).push(std::move(body));
  card.spacing(6).width(ui::Length::fill());
  return ui::Container<PaneMsg>(std::move(card)).padding(8).width(ui::Length::fill()).style(card_container_style);
}

}  // namespace kova::tools::realtime_gex
