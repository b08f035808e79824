#pragma once
// A seeded synthetic trading day of option prints, the same for every run
// with the same options: thousands of tickers with a skewed load (a few carry
// most prints), strikes around a drifting spot, every side, quotes that do not
// fit the tape's packed offsets, late and repeated prints, open interest.
// Prints are exact integers so that every encoding of them (JSON rows, bin2
// blocks) converts to the same tape print.

#include <cstdint>
#include <string>
#include <vector>

namespace kova::tape {
struct FeedPrint;
}

namespace kova::testing {

struct SyntheticDayOptions {
  uint64_t seed = 1;
  int64_t day = 20'469;  // New York day number (2026-01-16, a Friday)
  size_t tickers = 2'000;
  size_t prints = 100'000;
  double late_share = 0.01;             // prints stamped up to 5 minutes before their arrival
  double repeat_share = 0.005;          // prints sent again later (same row number)
  double wide_quote_share = 0.02;       // bid/ask more than $3.27 from the price
  // The stretch the print times fall in, from the day's New York midnight:
  // the session from 09:30 for 6.5 hours unless asked otherwise.
  int64_t from_us = 34'200'000'000;
  int64_t span_us = 23'400'000'000;
};

struct SyntheticPrint {
  uint64_t n = 0;             // the gateway's row number (arrival order)
  int64_t time_us = 0;        // µs since 1970 UTC
  uint32_t ticker = 0;        // index into SyntheticDay::tickers
  uint32_t expiry_ymd = 0;    // YYYYMMDD
  uint64_t strike_milli = 0;  // strike in thousandths of a dollar
  bool put = false;
  uint8_t side = 0;           // 0 bid, 1 ask, 2 mid (the bin2 row-flag order)
  uint64_t price_cents = 0;
  int64_t bid_cents = 0;
  int64_t ask_cents = 0;
  uint64_t size = 1;
  uint64_t oi = 0;
  uint64_t condition = 0;
  uint64_t exchange = 0;
  int64_t sequence = 0;
  int64_t dte = 0;
  bool repeated = false;  // a second sending of an earlier print
};

struct SyntheticDay {
  int64_t day = 0;
  std::vector<std::string> tickers;
  std::vector<SyntheticPrint> prints;  // in arrival order
};

SyntheticDay make_synthetic_day(const SyntheticDayOptions& options);

// The contract symbol: ticker padded to 6, YYMMDD, C or P, 8-digit strike in
// thousandths (the compact dictionary's form).
std::string synthetic_contract(const SyntheticDay& day, const SyntheticPrint& p);
// "YYYYMMDD".
std::string synthetic_expiry(const SyntheticPrint& p);
// The print as a JSON row object (keys in byte order), with the same values
// the bin2 conversion produces.
std::string synthetic_json_row(const SyntheticDay& day, const SyntheticPrint& p);

// Every print of the day as the feed decoders hand it to the tape (through the
// one row conversion), in arrival order.
std::vector<tape::FeedPrint> synthetic_feed_prints(const SyntheticDay& day);

}  // namespace kova::testing
