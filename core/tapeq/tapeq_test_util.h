#pragma once
// A real tape filled through the ingest entry, with the same prints kept in a
// plain list: the tests' oracle walks that list on its own.

#include <algorithm>
#include <cmath>
#include <map>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/tape/journal.h"
#include "core/tape/tape_test_util.h"
#include "core/time/date_text.h"
#include "testing/synthetic_day.h"

namespace kova::tapeq::testing {

using namespace kova::tape::testing;

// A print as the oracle sees it (times are offsets from the epoch).
struct PlainPrint {
  std::string ticker;
  uint64_t t = 0;
  uint64_t key = 0;
  unsigned side = 0;  // 0 bought, 1 sold, 2 mid
  uint32_t size = 0;
  uint32_t price = 0;  // 1/10,000 dollar
  int64_t premium = 0;
  uint8_t code8 = 0;
  uint32_t seq = 0;
  uint32_t oi = 0;
};

inline tape::FeedPrint make_feed(const PlainPrint& p, double bid, double ask) {
  tape::FeedPrint f;
  f.ticker = p.ticker;
  f.time_us = kEpochUs + static_cast<int64_t>(p.t);
  f.expiry_day = tape::contract_expiry(p.key);
  f.right = tape::contract_is_put(p.key) ? 1 : 0;
  f.contract = p.ticker + std::to_string(p.key);
  f.strike = tape::contract_strike(p.key) / 1000.0;
  f.side = static_cast<uint8_t>(p.side);
  f.size = p.size;
  f.price = p.price / 10'000.0;
  f.premium_cents = p.premium;
  f.bid = bid;
  f.ask = ask;
  f.oi = p.oi;
  f.trade_exchange = p.code8;
  f.trade_condition = 7;
  f.trade_sequence = p.seq;
  return f;
}

struct TapeFixture {
  std::unique_ptr<tape::TapeContext> ctx = make_context();
  std::vector<PlainPrint> plain;
  uint32_t next_seq = 1;

  tape::TapeStore& store() { return *ctx->store; }

  void add(std::vector<PlainPrint> prints, std::vector<std::pair<double, double>> quotes = {}) {
    std::vector<tape::FeedPrint> feed;
    for (size_t i = 0; i < prints.size(); ++i) {
      if (prints[i].seq == 0) prints[i].seq = next_seq++;
      const double px = prints[i].price / 10'000.0;
      const auto q = i < quotes.size() ? quotes[i] : std::pair{px - 0.05, px + 0.05};
      feed.push_back(make_feed(prints[i], q.first, q.second));
      plain.push_back(prints[i]);
    }
    ingest(*ctx, feed);
  }

  // Lets the tape go over a tiny budget so that old rows are let go.
  void trim(uint64_t budget) {
    store().memory_budget = budget;
    tape::refresh_tape_aggregates(*ctx);
  }
};

inline PlainPrint plain_print(std::string ticker, uint64_t t, uint64_t key, uint32_t size = 1,
                              uint32_t price = 10'000, unsigned side = 0) {
  PlainPrint p;
  p.ticker = std::move(ticker);
  p.t = t;
  p.key = key;
  p.size = size;
  p.price = price;
  p.premium = int64_t{price} * size;
  p.side = side;
  return p;
}

// A seeded random tape: a few tickers, strikes and expiries, every side,
// premium exceptions, spread over the session.
inline std::vector<PlainPrint> random_prints(std::mt19937_64& rng, size_t count, uint64_t from_us,
                                             uint64_t to_us) {
  static const char* kNames[] = {"SPY", "QQQ", "AAPL", "SPXW"};
  std::vector<PlainPrint> out;
  for (size_t i = 0; i < count; ++i) {
    const size_t ticker = std::min<size_t>(rng() % 7, 3);  // skewed to the last
    const uint32_t expiry = static_cast<uint32_t>(kDay + rng() % 3);
    const uint32_t strike = static_cast<uint32_t>(95'000 + 1'000 * (rng() % 11));
    PlainPrint p = plain_print(kNames[ticker], from_us + rng() % (to_us - from_us),
                               tape::make_contract_key(expiry, rng() % 2, strike),
                               static_cast<uint32_t>(1 + rng() % 40),
                               static_cast<uint32_t>(100 * (5 + rng() % 2000)),
                               static_cast<unsigned>(rng() % 3));
    if (rng() % 50 == 0) p.premium += 1 + static_cast<int64_t>(rng() % 1000);
    p.code8 = static_cast<uint8_t>(rng() % 4);
    p.oi = static_cast<uint32_t>(rng() % 3 == 0 ? 0 : rng() % 5000);
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace kova::tapeq::testing

namespace kova::tapeq::testing {

// (expiry, strike) → (call, put) contracts of the prints of [lo, hi).
inline std::map<std::pair<uint32_t, uint32_t>, std::pair<double, double>> oracle_contract_grid(
    const std::vector<PlainPrint>& prints, std::string_view ticker, uint64_t lo, uint64_t hi) {
  std::map<std::pair<uint32_t, uint32_t>, std::pair<double, double>> g;
  for (const auto& p : prints) {
    if (p.ticker != ticker || p.t < lo || p.t >= hi) continue;
    auto& cell = g[{tape::contract_expiry(p.key), tape::contract_strike(p.key)}];
    (tape::contract_is_put(p.key) ? cell.second : cell.first) += p.size;
  }
  return g;
}

template <class Rows>
std::map<std::pair<uint32_t, uint32_t>, std::pair<double, double>> grid_of_rows(const Rows& rows) {
  std::map<std::pair<uint32_t, uint32_t>, std::pair<double, double>> g;
  for (const auto& r : rows)
    g[{static_cast<uint32_t>(r.expiry_day), static_cast<uint32_t>(std::llround(r.strike * 1000))}] =
        {r.call, r.put};
  return g;
}

}  // namespace kova::tapeq::testing

namespace kova::tapeq::testing {

// A print of the shared synthetic day as the tape takes it in.
inline tape::FeedPrint feed_of_synthetic(const kova::testing::SyntheticDay& day,
                                  const kova::testing::SyntheticPrint& s) {
  tape::FeedPrint f;
  f.ticker = day.tickers[s.ticker];
  f.time_us = s.time_us;
  f.expiry_day = days_from_civil(s.expiry_ymd / 10'000, static_cast<int>(s.expiry_ymd / 100 % 100),
                                 static_cast<int>(s.expiry_ymd % 100));
  f.right = s.put ? 1 : 0;
  f.strike = static_cast<double>(s.strike_milli) / 1000.0;
  f.contract = kova::testing::synthetic_contract(day, s);
  f.side = s.side == 0 ? 1 : s.side == 1 ? 0 : 2;
  f.size = static_cast<int64_t>(s.size);
  f.price = static_cast<double>(s.price_cents) / 100.0;
  f.premium_cents = static_cast<int64_t>(s.price_cents * 100 * s.size);
  f.bid = static_cast<double>(s.bid_cents) / 100.0;
  f.ask = static_cast<double>(s.ask_cents) / 100.0;
  f.oi = s.oi;
  f.trade_condition = static_cast<int32_t>(s.condition);
  f.trade_exchange = static_cast<int64_t>(s.exchange);
  f.trade_sequence = s.sequence;
  f.n = s.n;
  return f;
}

}  // namespace kova::tapeq::testing
