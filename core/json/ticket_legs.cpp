#include "core/json/ticket_legs.h"

#include <cmath>

#include <fmt/format.h>

#include "core/time/date_text.h"
#include "core/time/market_calendar.h"

namespace kova {

std::string encode_ticket_leg(const TicketLeg& leg) {
  const std::string strike =
      leg.strike == std::trunc(leg.strike) ? fmt::format("{:.0f}", leg.strike) : fmt::format("{}", leg.strike);
  return fmt::format("{}:{}:{}:{}:{}", leg.is_buy ? "BUY" : "SELL", leg.is_call ? "C" : "P", strike, leg.expiry,
                     leg.qty);
}

std::string encode_ticket_legs(std::span<const TicketLeg> legs) {
  std::string out;
  for (const TicketLeg& l : legs) {
    if (!out.empty()) out += ',';
    out += encode_ticket_leg(l);
  }
  return out;
}

namespace {

bool third_friday(std::string_view expiry) {
  const std::optional<int64_t> day = parse_date_epoch_day(expiry);
  if (!day) return false;
  const CivilDate d = civil_from_days(*day);
  return weekday_of_day(*day) == 5 && d.day >= 15 && d.day <= 21;
}

}  // namespace

OpenPaneRequest open_ticket_with_legs(std::string_view symbol, std::span<const TicketLeg> legs,
                                      std::string_view source) {
  std::string sym(symbol);
  if (!legs.empty()) {
    while (!sym.empty() && sym.front() == '$') sym.erase(0, 1);
    const bool monthly = third_friday(legs.front().expiry);
    if (sym == "SPX" || sym == "SPXW") sym = monthly ? "SPX" : "SPXW";
    if (sym == "NDX" || sym == "NDXP") sym = monthly ? "NDX" : "NDXP";
  }
  return OpenPaneRequest{"trade-ticket",
                         std::move(sym),
                         {{"legs", encode_ticket_legs(legs)},
                          {"src", std::string(source)},
                          {"stage", ""},
                          {"coid", ""},
                          {"tp", ""},
                          {"sl", ""}}};
}

}  // namespace kova
