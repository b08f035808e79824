#pragma once
// The gateway's pushed futures-options documents for the device levels in
// tests: the expiries list of a root and one chain document per expiry, put
// around the synthetic day's first ticker (near 6,000). JSON texts.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kova::testing {

struct FuturesChainShape {
  std::string_view contract = "ESH6";  // the underlying futures contract
  double price = 6000;                 // its last price (settle 10 below)
  std::string_view settle_date = "2026-01-15";
  std::string_view quoted_at = "2026-01-16T14:59:00Z";  // each row's "ts"
  int strikes_each_side = 12;                           // strikes 25 apart
  double multiplier = 50;
};

// The "/expiries?root=" document: each day as an ISO instant at midnight UTC.
std::string futures_expiries_doc(const std::vector<int64_t>& days);

// The "/chain?root=&expiry=" document of one expiry: a call and a put at each
// strike, bid and ask at the intrinsic value plus a time value that falls
// away from the money, call open interest rising with the strike and put
// open interest falling, volume 50.
std::string futures_chain_doc(int64_t expiry_day, const FuturesChainShape& shape = {});

}  // namespace kova::testing
