#pragma once
// The trade portal's followed-traders documents: the read and write paths,
// the decoding of the follows and followed-trades answers, and the copy of
// one followed trade onto strategy-ticket legs. Pure functions; nothing is
// kept between calls. Answers of an unexpected shape give empty lists.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/value.hpp>

#include "core/json/ticket_legs.h"

namespace kova::follow {

inline constexpr std::string_view kFollowsPath = "/api/trade-portal/overlay/follows";
inline constexpr std::string_view kFollowPath = "/api/trade-portal/overlay/follow";
inline constexpr std::string_view kUnfollowPath = "/api/trade-portal/overlay/unfollow";
inline constexpr uint64_t kFollowsRefreshSecs = 30;
inline constexpr uint64_t kTradesRefreshSecs = 5;
inline constexpr size_t kMaxTradeIds = 50;
inline constexpr size_t kMaxTradeIdLength = 64;

// "/api/trade-portal/" joined with `route` after its leading "/" are dropped.
std::string trade_portal_path(std::string_view route);

// The user names of the followed traders: the text items of "follows" and
// the text "user" of its object items, in order, untrimmed, duplicates kept.
std::vector<std::string> parse_follows(const boost::json::value& answer);

struct FollowsRead {
  std::string path;
  uint64_t refresh_secs = 0;
  friend bool operator==(const FollowsRead&, const FollowsRead&) = default;
};

// The open trades read of `ids` (5 s). An id that is empty, longer than 64
// bytes or holds a control byte is dropped; the first 50 others are each
// percent-encoded and joined by ","; none when no id is left.
std::optional<FollowsRead> follows_trades_path(const std::vector<std::string>& ids);

// One open trade of a followed trader, from the "OPEN" rows sharing one
// (user, strategy id) key; fields come from its first row.
struct FollowedTrade {
  std::string user;
  std::string strategy_id;
  std::string strategy;
  std::string chart_symbol;
  std::string instrument;
  std::vector<boost::json::value> legs;  // the rows whole, in document order
};

// The open trades, in order of their first row.
std::vector<FollowedTrade> parse_followed_trades(const boost::json::value& answer);

// Whether a ticket leg passes the ticket's own check: strike above 0,
// quantity 1 to 1,000, expiry of the form "DDDD-DD-DD".
bool ticket_leg_valid(const TicketLeg& leg);

// The legs of an option trade of 1 to 6 legs on one chart symbol, each with
// a finite strike, quantities reduced to their ratio; none when the trade
// cannot be copied (never a partial list).
std::optional<std::vector<TicketLeg>> copy_trade_to_ticket(const FollowedTrade& trade);

// True exactly for the follow and unfollow write paths (whole text).
bool is_follow_write_path(std::string_view path);

// A number of a row: a JSON number, or a text that reads as one.
std::optional<double> follow_row_number(const boost::json::value& row, std::string_view key);

}  // namespace kova::follow
