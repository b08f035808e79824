#pragma once
// The followed traders panel of the GEX workspace's side rail: the open
// trades of the traders the member follows, each with a Copy button that
// prefills a trade ticket, and the traders to follow, unfollow or withdraw a
// pending request from.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/fwd.hpp>

#include "core/json/ticket_legs.h"
#include "native/src/tool/tool.h"

namespace kova::tools::realtime_gex {

inline constexpr std::string_view kFollowPath = "/api/trade-portal/overlay/follow";
inline constexpr std::string_view kUnfollowPath = "/api/trade-portal/overlay/unfollow";

// The pane write that posts {"lead": user} (the JSON writer's text) to the
// path; its result note is kept under "follow".
PaneMsg follow_request_body(std::string_view user, std::string_view path);

// One open trade as the panel shows it.
struct FollowedTradeRow {
  std::string user;
  std::string strategy;
  std::string chart_symbol;
  std::string instrument;
  std::optional<std::string> line_label;  // the label of its chart line
  std::vector<TicketLeg> legs;            // what Copy hands the ticket; empty: no copy
};

struct AvailableTrader {
  std::string user, state, kind;
};
// The follows answer's "available" array: desk first, then personas, then
// the rest, each by user; entries that are not objects are left out and
// missing texts read as empty.
std::vector<AvailableTrader> available_traders(const boost::json::value& follows_answer);

// The Copy request for a trade, or none: only option trades whose chart
// symbol is a plain ticker and whose legs are whole quantities from 1 to
// 10,000 with a positive strike and a date expiry. The ticket keeps its own
// confirmation step.
std::optional<OpenPaneRequest> copy_trade_request(const FollowedTradeRow& trade);

struct FollowedTradersInputs {
  Lang lang = Lang::en;
  std::vector<FollowedTradeRow> trades;
  std::vector<AvailableTrader> traders;
  std::optional<std::string> follow_note;  // the last follow action's result
};
ToolElement followed_traders_card(const FollowedTradersInputs& in);

}  // namespace kova::tools::realtime_gex
