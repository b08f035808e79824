#include "native/src/tools/realtime_gex/cards/big_flow.h"

#include <algorithm>
#include <compare>

#include <fmt/format.h>

#include "core/greeks/strike_flow.h"
#include "core/json/pane_links.h"
#include "core/tapeq/prints.h"
#include "core/text/duration_text.h"
#include "core/time/date_text.h"
#include "native/src/shell/shell_styles.h"
#include "native/src/shell/text_widgets.h"
#include "native/src/shell/tool_widgets.h"
#include "native/src/tools/realtime_gex/alerts/gex_alerts.h"
#include "toolkit/controls/button.h"
#include "toolkit/widget/space.h"

namespace kova::tools::realtime_gex {

namespace {

constexpr ui::Color kSalmon = ui::Color::rgb8(255, 138, 133);
constexpr ui::Color kStaleFlowOrange = ui::Color::rgb8(255, 152, 0);
constexpr ui::Color kBadgeAmber = ui::Color::rgb8(58, 42, 16);

FlowSide side_of_sums(uint64_t bought, uint64_t sold) {
  if (bought + sold == 0) return FlowSide::Mid;
  const double share = double(bought) / double(bought + sold);
  if (share >= 0.65) return FlowSide::Ask;
  if (share <= 0.35) return FlowSide::Bid;
  return FlowSide::Mix;
}

std::string_view side_word(FlowSide s, Lang lang) {
  static constexpr std::string_view kEn[] = {"Ask", "Bid", "Mix", "Mid"};
  static constexpr std::string_view kAr[] = {"طلب", "عرض", "مختلط", "وسط"};
  return (lang == Lang::ar ? kAr : kEn)[uint8_t(s)];
}

ui::Text<PaneMsg> flow_text(std::string_view text, float size, ui::Color colour) {
  return bidi_text<PaneMsg>(text).size(size).color(colour).wrapping(ui::Wrapping::None);
}

}  // namespace

std::vector<BigFlowRow> big_flow_rows(const StrikeFlowRaw& flow, size_t count) {
  std::vector<BigFlowRow> rows;
  for (const StrikeFlowRow& r : flow.strikes) {
    for (const bool call : {true, false}) {
      const size_t o = call ? 0 : 3;
      const uint32_t prints = r.prints[call ? 0 : 1];
      if (prints == 0) continue;
      const uint64_t bought = r.premium[o], sold = r.premium[o + 1], mid = r.premium[o + 2];
      BigFlowRow row;
      row.strike = r.strike;
      row.premium = double(bought + sold + mid) / 100;
      row.contracts = double(r.contracts[o]) + r.contracts[o + 1] + r.contracts[o + 2];
      row.prints = prints;
      row.side = side_of_sums(bought, sold);
      row.is_call = call;
      rows.push_back(row);
    }
  }
  std::stable_sort(rows.begin(), rows.end(), [](const BigFlowRow& a, const BigFlowRow& b) {
    if (const auto c = std::strong_order(b.premium, a.premium); c != 0) return c < 0;
    return std::strong_order(a.strike, b.strike) < 0;
  });
  if (rows.size() > count) rows.resize(count);
  return rows;
}

void add_spread_prints(SpreadSet& set, const tapeq::PrintsAnswer& prints) {
  for (const tapeq::TapePrintRecord& p : prints.prints)
    if (is_spread_condition(p.code9)) set.insert({p.strike, p.is_put});
}

std::string contracts_text(double contracts) {
  if (contracts < 1000) return fmt::format("{:.0f}×", contracts);
  return fmt::format("{:.1f}k×", contracts / 1000);
}

std::optional<ToolElement> big_flow_card(const BigFlowInputs& in) {
  using namespace shell_colors;
  if (!in.flow) return std::nullopt;
  const std::vector<BigFlowRow> rows = big_flow_rows(*in.flow, 14);
  if (rows.empty()) return std::nullopt;
  const bool ar = in.lang == Lang::ar;

  std::string dte = ar ? "كل الاستحقاقات" : "all DTE";
  if (in.expiry)
    if (const std::optional<int64_t> day = parse_date_epoch_day(*in.expiry))
      dte = *day == in.today ? "0DTE" : fmt::format("{}DTE", *day - in.today);
  std::string root = gex_root_name(in.weekly_root);
  if (root.empty()) root = std::string(in.symbol);

  std::string age;
  bool stale = false;
  if (in.flow->newest_ms) {
    const int64_t ms = std::max<int64_t>(0, in.now_ms - *in.flow->newest_ms);
    age = format_duration_short_lang(ms, in.lang);
    stale = ms >= 2001;
  }
  const std::string status = fmt::format("{} · {} {}", dte, ar ? "الشريط المباشر" : "live tape", age);
  ui::Row<PaneMsg> header;
  header.push(flow_text(ar ? "التدفق الكبير" : "BIG FLOW", 11, kSoft))
      .push(ui::Space<PaneMsg>::with_width(ui::Length::fill()))
      .push(flow_text(status, 11, stale ? kStaleFlowOrange : kMuted));
  header.width(ui::Length::fill()).align(ui::Alignment::Center);

  ui::Column<PaneMsg> table;
  table.spacing(3).width(ui::Length::fill());
  {
    ui::Row<PaneMsg> heads;
    heads.push(flow_text(ar ? "العقد" : "Contract", 10, kMuted).width(ui::Length::fill()))
        .push(flow_text(ar ? "العلاوة" : "Prem", 10, kMuted).width(ui::Length::fixed(70)))
        .push(flow_text(ar ? "الجانب" : "Side", 10, kMuted).width(ui::Length::fixed(44)));
    table.push(std::move(heads.width(ui::Length::fill())));
  }
  for (const BigFlowRow& r : rows) {
    ui::Row<PaneMsg> name;
    name.push(flow_text(fmt::format("{} {}{}", root, gex_strike_text(r.strike), r.is_call ? "C" : "P"), 12, kLight));
    if (in.spreads && in.spreads->contains({r.strike, !r.is_call})) {
      name.push(ui::Container<PaneMsg>(flow_text(ar ? "سبريد" : "SPR", 9, kAmber))
                    .padding(ui::Padding{0, 4})
                    .style(fill_style(kBadgeAmber, std::nullopt, 3)));
    }
    name.spacing(4).align(ui::Alignment::Center);
    ui::Column<PaneMsg> contract;
    contract.push(std::move(name))
        .push(flow_text(fmt::format("{} · {} · {}p", dte, contracts_text(r.contracts), r.prints), 10, kMuted));
    contract.width(ui::Length::fill());
    const ui::Color side_colour =
        r.side == FlowSide::Ask ? kTeal : r.side == FlowSide::Bid ? kSalmon : kMuted;
    ui::Row<PaneMsg> line;
    line.push(std::move(contract))
        .push(flow_text(gex_premium_text(r.premium), 12, kLight).width(ui::Length::fixed(70)))
        .push(flow_text(side_word(r.side, in.lang), 12, side_colour).width(ui::Length::fixed(44)));
    line.width(ui::Length::fill()).align(ui::Alignment::Center);
    table.push(ui::Button<PaneMsg>(std::move(line))
                   .width(ui::Length::fill())
                   .padding(ui::Padding{2, 4})
                   .style(table_row_button_style)
                   .on_press(PaneMsg{PaneMsg::Open{contract_link_ref(
                       in.symbol, r.strike, in.expiry.value_or(""), r.is_call ? "C" : "P")}}));
  }
  const std::string legend =
      fmt::format("{} {}", rows.size(),
                  ar ? "عقود · طلب = شراء ≥ 65 % من العلاوة، عرض ≤ 35 %"
                     : "contracts · Ask = bought ≥ 65 % of the premium, Bid ≤ 35 %");
  ui::Column<PaneMsg> card;
  card.push(std::move(header)).push(std::move(table)).push(bidi_text<PaneMsg>(legend).size(10).color(kMuted));
  card.spacing(6).width(ui::Length::fill());
  return ui::Container<PaneMsg>(std::move(card))
      .padding(8)
      .width(ui::Length::fill())
      .style(card_container_style);
}

}  // namespace kova::tools::realtime_gex
