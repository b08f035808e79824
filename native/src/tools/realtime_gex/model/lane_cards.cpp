#include "native/src/tools/realtime_gex/model/lane_cards.h"

namespace kova::tools::realtime_gex {

namespace lane_cards_detail {

StrikeLane noted_card(LaneKind kind, std::string_view title, std::string_view note) {
  StrikeLane c;
  c.title = std::string(title);
  c.note = std::string(note);
  c.kind = kind;
  return c;
}

StrikeLane level_card(LaneKind kind, std::span<const GexLevelRow> rows, size_t calls_at, bool gross, bool money) {
  StrikeLane c;
  c.title = std::string(lane_kind_title(kind));
  c.subtitle = "platform levels";
  c.kind = kind;
  c.gross = gross;
  c.money = money;
  for (const GexLevelRow& r : rows) {
    const double calls = r[calls_at], puts = r[calls_at + 1];
    if (calls != 0 || puts != 0) c.rows.push_back({r[0], calls, puts});  // NaN counts as not zero
  }
  return c;
}

}  // namespace lane_cards_detail

std::vector<StrikeLane> gex_lane_headers(const LaneSettings& settings, std::span<const GexLevelRow> level_rows,
                                         std::optional<StrikeLane> flow_lane) {
  namespace d = lane_cards_detail;
  constexpr std::string_view kOwnChain = "needs this symbol's own option chain";
  constexpr std::string_view kNotHere = "not in this source's levels";
  std::vector<StrikeLane> cards;
  if (flow_lane) cards.push_back(std::move(*flow_lane));
  if (settings.greeks_lane) cards.push_back(d::noted_card(LaneKind::Greeks, "Greeks", kOwnChain));
  if (settings.iv_lane) cards.push_back(d::noted_card(LaneKind::Iv, "IV / RV", kOwnChain));
  for (const LaneKind kind : settings.lanes) {
    switch (kind) {
      case LaneKind::Gex: cards.push_back(d::level_card(kind, level_rows, 2, false, true)); break;
      case LaneKind::Oi: cards.push_back(d::level_card(kind, level_rows, 4, true, false)); break;
      case LaneKind::Vol: cards.push_back(d::level_card(kind, level_rows, 6, true, false)); break;
      case LaneKind::Dex:
      case LaneKind::Vex:
      case LaneKind::Cex: {
        StrikeLane c = d::noted_card(kind, lane_kind_title(kind), kNotHere);
        c.money = true;
        cards.push_back(std::move(c));
        break;
      }
      default: cards.push_back(d::noted_card(kind, lane_kind_title(kind), kNotHere)); break;
    }
  }
  return cards;
}

}  // namespace kova::tools::realtime_gex
