// Writes the seeded synthetic day as the CSV that both sides of the SQL
// comparison load, and a small JSON file naming the busiest ticker and its
// busiest expiry (the subjects of the one-ticker queries).
//
//   tape_csv_export <out.csv> [prints] [tickers] [seed]

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/tape/ticker_tape.h"
#include "core/tapeq/tapeq_test_util.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tape_csv_export <out.csv> [prints] [tickers] [seed]\n");
    return 2;
  }
  kova::testing::SyntheticDayOptions options;
  options.prints = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20'000'000;
  options.tickers = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 5'000;
  options.seed = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1;
  const auto day = kova::testing::make_synthetic_day(options);
  const int64_t epoch = kova::tape::tape_day_epoch_us(day.day);
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  std::fputs("ticker,t_us,expiry_day,strike_milli,put,side,size,price,premium,bid,ask,code8,seq\n", out);
  std::vector<uint64_t> per_ticker(day.tickers.size());
  std::map<std::pair<uint32_t, int64_t>, uint64_t> per_expiry;
  fmt::memory_buffer line;
  for (const auto& s : day.prints) {
    if (s.repeated) continue;  // the tape keeps a row number once
    const kova::tape::FeedPrint f = kova::tapeq::testing::feed_of_synthetic(day, s);
    const int64_t t = f.time_us - epoch;
    if (t < 0 || !f.expiry_day) continue;
    ++per_ticker[s.ticker];
    ++per_expiry[{s.ticker, *f.expiry_day}];
    line.clear();
    // The same units the tape keeps: price, bid and ask in 1/10,000 dollar.
    fmt::format_to(std::back_inserter(line), "{},{},{},{},{},{},{},{},{},{},{},{},{}\n", f.ticker, t,
                   *f.expiry_day, s.strike_milli, f.right, f.side, f.size, s.price_cents * 100,
                   f.premium_cents, s.bid_cents > 0 ? s.bid_cents * 100 : 0,
                   s.ask_cents > 0 ? s.ask_cents * 100 : 0, std::min<uint64_t>(s.exchange, 254),
                   s.sequence);
    std::fwrite(line.data(), 1, line.size(), out);
  }
  std::fclose(out);
  uint32_t busiest = 0;
  for (uint32_t i = 0; i < per_ticker.size(); ++i)
    if (per_ticker[i] > per_ticker[busiest]) busiest = i;
  int64_t expiry = 0;
  uint64_t most = 0;
  for (const auto& [k, n] : per_expiry)
    if (k.first == busiest && n > most) {
      most = n;
      expiry = k.second;
    }
  std::FILE* meta = std::fopen((std::string(argv[1]) + ".meta.json").c_str(), "wb");
  if (!meta) return 1;
  fmt::print(meta, "{{\"ticker\":\"{}\",\"expiry_day\":{},\"epoch_us\":{},\"day\":{},\"prints\":{}}}\n",
             day.tickers[busiest], expiry, epoch, day.day, per_ticker[busiest]);
  std::fclose(meta);
  return 0;
}
