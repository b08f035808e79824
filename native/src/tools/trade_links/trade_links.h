#pragma once
// Execution links ("trade-links"): the member's accounts linked to their
// trade portal book, read only. One read, the portal's connectors every 30 s;
// the answer becomes a `TradeLinksModel`; the view draws one card per link
// and agents get a short summary. Nothing is ever written from the pane.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <boost/json/fwd.hpp>

#include "native/src/tool/entry_tool.h"

namespace kova::tools::trade_links {

inline constexpr std::string_view kConnectorsPath = "/api/trade-portal/connectors";
inline constexpr uint64_t kRefreshSecs = 30;
inline constexpr std::string_view kPortalRefused =
    "The trade portal did not accept your sign-in. Sign in to the terminal again.";

// The outcome of a link's last test or last order.
struct LinkCheck {
  std::string at;  // as the portal writes it
  bool ok = false;
  std::string detail;  // at most 160 characters
  friend bool operator==(const LinkCheck&, const LinkCheck&) = default;
};

struct TradeLink {
  std::string label;
  std::string provider_label;
  std::string kind;  // "signals" for a signals channel
  bool enabled = false;
  std::vector<std::string> routes;  // keys of "routes" that are true, ascending
  std::string account_type;         // "live", "paper" or other
  std::optional<double> size;       // the divisor of the order size sent
  std::optional<LinkCheck> last_test;
  std::optional<LinkCheck> last_order;
};

struct TradeLinksModel {
  std::vector<TradeLink> links;  // answer order
};

// One check from an optional JSON value: none unless an object.
std::optional<LinkCheck> parse_link_check(const boost::json::value* value);

// The connectors answer as the model, or kPortalRefused when the answer's
// "authenticated" is false. Never fails otherwise: what cannot be read takes
// its empty value.
Result<TradeLinksModel> parse_execution_links(const boost::json::value& answer);

// "on for stocks, opens" / "off" in the pane's language.
std::string copying_text(const TradeLink& link, bool arabic);

// The badge of a link's account: signals, real money, paper, or not confirmed.
struct LinkBadge {
  std::string_view text;
  ui::Color color;
};
LinkBadge link_badge(const TradeLink& link, bool arabic);

// "<caption> <New York time or –> · <good or bad>[ · <detail>]".
std::string check_line(std::string_view caption, const LinkCheck& check, std::string_view good,
                       std::string_view bad, bool arabic);

// The pane body, and the agents' summary (none until the answer is ready).
ToolElement view(const ViewCtx& ctx);
std::optional<boost::json::value> agent_summary(const ViewCtx& ctx);

std::unique_ptr<Tool> make(const ToolEntry& entry);

}  // namespace kova::tools::trade_links
