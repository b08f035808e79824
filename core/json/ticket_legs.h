#pragma once
// Option legs as the trade ticket keeps them in its `legs` pane parameter,
// and the request other panes send to open a ticket with legs filled in.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/json/pane_links.h"

namespace kova {

struct TicketLeg {
  std::string expiry;  // YYYY-MM-DD
  double strike = 0;
  uint32_t qty = 0;
  bool is_buy = true;
  bool is_call = true;
  friend bool operator==(const TicketLeg&, const TicketLeg&) = default;
};

// "BUY:C:6000:2026-03-20:2": action, right, strike (whole without decimals,
// else the shortest exact form), expiry, quantity.
std::string encode_ticket_leg(const TicketLeg& leg);
// The leg texts joined by ",".
std::string encode_ticket_legs(std::span<const TicketLeg> legs);

// Opens a "trade-ticket" pane with the legs and the source tool's name, and
// empty stage, coid, tp and sl (a hand-over never inherits a half-sent
// order). With legs, a leading "$" goes and SPX/SPXW and NDX/NDXP take the
// root of the first leg's expiry (the monthly root on a third Friday).
OpenPaneRequest open_ticket_with_legs(std::string_view symbol, std::span<const TicketLeg> legs,
                                      std::string_view source);

}  // namespace kova
