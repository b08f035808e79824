#include "core/json/ticket_legs.h"

#include <gtest/gtest.h>

namespace kova {
namespace {

TEST(TicketLegs, EncodingAndOpenRequest) {
  const TicketLeg whole{"2026-03-20", 6000, 2, true, true};
  const TicketLeg half{"2026-03-27", 6012.5, 1, false, false};
  EXPECT_EQ(encode_ticket_leg(whole), "BUY:C:6000:2026-03-20:2");
  EXPECT_EQ(encode_ticket_leg(half), "SELL:P:6012.5:2026-03-27:1");
  const TicketLeg both[] = {whole, half};
  EXPECT_EQ(encode_ticket_legs(both), "BUY:C:6000:2026-03-20:2,SELL:P:6012.5:2026-03-27:1");

  struct Case {
    std::string_view symbol;
    std::vector<TicketLeg> legs;
    std::string_view opens;
  };
  const Case cases[] = {{"$SPXW", {whole}, "SPX"},  {"$SPXW", {half}, "SPXW"}, {"SPX", {half}, "SPXW"},
                        {"NDXP", {whole}, "NDX"},   {"NDX", {half}, "NDXP"},   {"SPY", {whole}, "SPY"},
                        {"$SPX", {}, "$SPX"},       {"SPX", {{"soon", 1, 1, true, true}}, "SPXW"}};
  for (const Case& c : cases) {
    const OpenPaneRequest r = open_ticket_with_legs(c.symbol, c.legs, "copy");
    EXPECT_EQ(r.symbol, c.opens) << c.symbol;
    EXPECT_EQ(r.tool_id, "trade-ticket");
  }
  const OpenPaneRequest r = open_ticket_with_legs("SPX", both, "copy");
  EXPECT_EQ(r.params, (std::vector<std::pair<std::string, std::string>>{
                          {"legs", "BUY:C:6000:2026-03-20:2,SELL:P:6012.5:2026-03-27:1"},
                          {"src", "copy"},
                          {"stage", ""},
                          {"coid", ""},
                          {"tp", ""},
                          {"sl", ""}}));
}

}  // namespace
}  // namespace kova
