#include <cmath>

#include <boost/json.hpp>

#include "native/src/shell/pane_view_kit.h"
#include "native/src/shell/shell_styles.h"
#include "native/src/shell/text_widgets.h"
#include "native/src/tool/response_cache.h"
#include "native/src/tools/trade_links/trade_links.h"
#include "native/src/trade/trade_time.h"
#include "toolkit/controls/scrollable.h"

namespace kova::tools::trade_links {

namespace trade_links_view_detail {

using namespace pane_view;

std::string route_name(std::string_view route, bool arabic) {
  if (route == "stocks") return std::string(tr(arabic, "stocks", "الأسهم"));
  if (route == "options") return std::string(tr(arabic, "options", "الخيارات"));
  if (route == "publish_opens") return std::string(tr(arabic, "opens", "الفتح"));
  if (route == "publish_closes") return std::string(tr(arabic, "closes", "الإغلاق"));
  return std::string(route);
}

}  // namespace trade_links_view_detail

LinkBadge link_badge(const TradeLink& link, bool arabic) {
  using trade_links_view_detail::tr;
  if (link.kind == "signals") return {tr(arabic, "signals", "إشارات"), shell_colors::kLight};
  if (link.account_type == "live")
    return {tr(arabic, "REAL MONEY", "أموال حقيقية"), shell_colors::kRed};
  if (link.account_type == "paper")
    return {tr(arabic, "PAPER account", "حساب تجريبي"), shell_colors::kAmber};
  return {tr(arabic, "REAL MONEY? (not confirmed paper)", "أموال حقيقية؟ (غير مؤكد تجريبي)"),
          shell_colors::kRed};
}

std::string check_line(std::string_view caption, const LinkCheck& check, std::string_view good,
                       std::string_view bad, bool arabic) {
  const std::optional<int64_t> at = trade::parse_datetime_text(check.at);
  std::string line = std::string(caption) + " " + (at ? trade::format_ny_time(*at, arabic) : "–") +
                     " · " + std::string(check.ok ? good : bad);
  if (!check.detail.empty()) line += " · " + check.detail;
  return line;
}

namespace trade_links_view_detail {

ToolElement card(const TradeLink& link, bool arabic) {
  const LinkBadge badge = link_badge(link, arabic);
  ui::Column<PaneMsg> col;
  col.spacing(4);
  col.push(ui::Row<PaneMsg>()
               .spacing(8)
               .align(ui::Alignment::Center)
               .push(bidi_text<PaneMsg>(link.label).size(14).color(shell_colors::kLight))
               .push(bidi_text<PaneMsg>(link.provider_label).size(11).color(kMuted))
               .push(bidi_text<PaneMsg>(badge.text).size(10).color(badge.color)));
  col.push(ui::Row<PaneMsg>()
               .spacing(6)
               .align(ui::Alignment::Center)
               .push(bidi_text<PaneMsg>(tr(arabic, "Copying", "النسخ")).size(9).color(kMuted))
               .push(bidi_text<PaneMsg>(copying_text(link, arabic))
                         .size(12)
                         .color(link.enabled ? shell_colors::kTeal : kMuted)));
  if (link.size && *link.size > 1) {
    char whole[32];
    std::snprintf(whole, sizeof whole, "%.0f", *link.size);
    col.push(
        bidi_text<PaneMsg>(std::string(tr(arabic, "Size sent", "الحجم المرسل")) + " 1/" + whole)
            .size(11)
            .color(kMuted));
  }
  if (link.last_test) {
    col.push(bidi_text<PaneMsg>(check_line(tr(arabic, "Last test", "آخر اختبار"), *link.last_test,
                                           tr(arabic, "passed", "نجح"),
                                           tr(arabic, "failed", "فشل"), arabic))
                 .size(11)
                 .color(link.last_test->ok ? kMuted : kOrange));
  }
  if (link.last_order) {
    col.push(bidi_text<PaneMsg>(check_line(tr(arabic, "Last order", "آخر أمر"), *link.last_order,
                                           tr(arabic, "sent", "أُرسل"),
                                           tr(arabic, "not sent", "لم يُرسل"), arabic))
                 .size(11)
                 .color(link.last_order->ok ? kMuted : shell_colors::kRed));
  }
  return ui::Container<PaneMsg>(std::move(col))
      .padding(ui::Padding(8))
      .width(ui::Length::fill())
      .style(card_container_style);
}

}  // namespace trade_links_view_detail

std::string copying_text(const TradeLink& link, bool arabic) {
  namespace d = trade_links_view_detail;
  if (!link.enabled || link.routes.empty()) return std::string(d::tr(arabic, "off", "متوقف"));
  std::string text = std::string(d::tr(arabic, "on for", "مفعّل لـ")) + " ";
  for (size_t i = 0; i < link.routes.size(); ++i) {
    if (i > 0) text += ", ";
    text += d::route_name(link.routes[i], arabic);
  }
  return text;
}

ToolElement view(const ViewCtx& ctx) {
  namespace d = trade_links_view_detail;
  const ModelLookup<TradeLinksModel> answer = typed_answer<TradeLinksModel>(ctx, kConnectorsPath);
  if (!answer.ready()) {
    return muted_note_or_loading<PaneMsg>(
        answer.failed() ? std::optional<std::string_view>(error_text(answer.error, ctx.lang)) : std::nullopt, is_arabic(ctx.lang));
  }
  const bool ar = is_arabic(ctx.lang);
  ui::Column<PaneMsg> inner;
  inner.spacing(8).width(ui::Length::fill());
  // The three notes have one text in both languages.
  inner.push(
      bidi_text<PaneMsg>(
          "Orders you send from the terminal are booked exactly as on the portal, so they are "
          "copied and published as set here. One exception for now: when an account copies to a "
          "REAL-MONEY account, the terminal does not send the order (place it on the portal). "
          "Agent orders are never copied or published.")
          .size(12)
          .color(d::kMuted));
  if (answer.model->links.empty()) {
    inner.push(
        bidi_text<PaneMsg>("No links on this account. Your trades stay on your trade portal book.")
            .size(13)
            .color(shell_colors::kLight));
  }
  for (const TradeLink& link : answer.model->links) inner.push(d::card(link, ar));
  inner.push(bidi_text<PaneMsg>("Link, test or switch these on the trade portal's Settings page.")
                 .size(11)
                 .color(d::kMuted));
  ui::Column<PaneMsg> pane;
  pane.spacing(8);
  pane.push(bidi_text<PaneMsg>(d::tr(ar, "Execution links", "روابط التنفيذ"))
                .size(15)
                .color(shell_colors::kLight));
  pane.push(ui::Scrollable<PaneMsg>(std::move(inner)).height(ui::Length::fill()));
  return pane;
}

std::optional<boost::json::value> agent_summary(const ViewCtx& ctx) {
  const ModelLookup<TradeLinksModel> answer = typed_answer<TradeLinksModel>(ctx, kConnectorsPath);
  if (!answer.ready()) return std::nullopt;
  boost::json::array links;
  for (const TradeLink& link : answer.model->links) {
    boost::json::object o;
    o["account"] = link.kind == "signals"         ? "signals"
                   : link.account_type == "paper" ? "paper"
                                                  : "real money (or not confirmed)";
    boost::json::array copies;
    for (const std::string& r : link.routes) copies.emplace_back(r);
    o["copies"] = std::move(copies);
    o["enabled"] = link.enabled;
    o["kind"] = link.kind;
    o["name"] = link.label;
    links.emplace_back(std::move(o));
  }
  boost::json::object out;
  out["links"] = std::move(links);
  out["note"] = "Agent orders are never copied or published, whatever these links say.";
  return boost::json::value(std::move(out));
}

}  // namespace kova::tools::trade_links
