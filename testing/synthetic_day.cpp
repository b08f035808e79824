#include "testing/synthetic_day.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

#include "core/feed/bin2_rows.h"
#include "core/json/json.h"
#include "core/tape/raw_row.h"
#include "core/tape/store.h"
#include "core/time/market_calendar.h"

namespace kova::testing {

namespace {

uint32_t synth_ymd(int64_t day) {
  const CivilDate c = civil_from_days(day);
  return static_cast<uint32_t>(c.year * 10000 + c.month * 100 + c.day);
}

}  // namespace

SyntheticDay make_synthetic_day(const SyntheticDayOptions& o) {
  SyntheticDay out;
  out.day = o.day;
  std::mt19937_64 rng(o.seed);
  std::uniform_real_distribution<double> u01(0.0, 1.0);
  std::normal_distribution<double> norm(0.0, 1.0);

  static const char* const kHeavy[] = {"SPX", "SPY", "QQQ", "IWM", "NVDA", "TSLA", "AAPL", "AMZN", "META", "MSFT"};
  std::set<std::string> names;
  for (const char* h : kHeavy) {
    if (out.tickers.size() >= o.tickers) break;
    out.tickers.emplace_back(h);
    names.insert(h);
  }
  while (out.tickers.size() < o.tickers) {
    const int len = 2 + static_cast<int>(rng() % 4);
    std::string t;
    for (int i = 0; i < len; ++i) t.push_back(static_cast<char>('A' + rng() % 26));
    if (names.insert(t).second) out.tickers.push_back(t);
  }
  const size_t nt = out.tickers.size();
  // Skewed load: weight 1 / rank^1.1.
  std::vector<double> cumulative(nt);
  double total = 0;
  for (size_t i = 0; i < nt; ++i) {
    total += 1.0 / std::pow(static_cast<double>(i + 1), 1.1);
    cumulative[i] = total;
  }
  std::vector<double> spot(nt);
  for (size_t i = 0; i < nt; ++i) spot[i] = i == 0 ? 6000.0 : 10.0 + 490.0 * u01(rng);

  const int64_t open_us = tape::tape_day_epoch_us(o.day) + o.from_us;
  const int64_t session_us = o.span_us;
  std::vector<int64_t> times(o.prints);
  for (auto& t : times) t = open_us + static_cast<int64_t>(u01(rng) * static_cast<double>(session_us));
  std::sort(times.begin(), times.end());

  out.prints.reserve(o.prints);
  int64_t sequence = 1'000;
  uint64_t n = 0;
  int64_t last_drift_minute = -1;
  for (size_t i = 0; i < o.prints; ++i) {
    if (!out.prints.empty() && u01(rng) < o.repeat_share) {
      SyntheticPrint again = out.prints[rng() % out.prints.size()];
      again.repeated = true;
      out.prints.push_back(again);
      continue;
    }
    const int64_t minute = (times[i] - open_us) / 60'000'000;
    if (minute != last_drift_minute) {
      last_drift_minute = minute;
      for (size_t k = 0; k < std::min<size_t>(nt, 64); ++k) spot[k] *= 1.0 + 0.0008 * norm(rng);
    }
    const double pick = u01(rng) * total;
    const uint32_t ti = static_cast<uint32_t>(std::lower_bound(cumulative.begin(), cumulative.end(), pick) - cumulative.begin());
    SyntheticPrint p;
    p.n = ++n;
    p.ticker = std::min<uint32_t>(ti, static_cast<uint32_t>(nt - 1));
    p.time_us = times[i];
    if (u01(rng) < o.late_share) p.time_us -= static_cast<int64_t>(u01(rng) * 300'000'000.0);
    const double s = spot[p.ticker];
    const double step = s > 1000 ? 5.0 : s > 100 ? 1.0 : 0.5;
    // Strikes on the listed grid near the money; the listed expiries.
    static constexpr int64_t kExpiries[] = {0, 1, 2, 3, 4, 7, 14, 21, 28, 45};
    const double k = std::round(norm(rng) * 6.0);
    const double strike = std::max(step, (std::round(s / step) + k) * step);
    p.strike_milli = static_cast<uint64_t>(std::llround(strike * 1000.0));
    p.put = (rng() & 1) != 0;
    const double e = std::fabs(norm(rng)) * 3.0;
    p.dte = kExpiries[std::min<size_t>(static_cast<size_t>(e), std::size(kExpiries) - 1)];
    p.expiry_ymd = synth_ymd(o.day + p.dte);
    const double intrinsic = std::max(0.0, p.put ? strike - s : s - strike);
    const double value = intrinsic + s * 0.01 * (1.0 + static_cast<double>(p.dte) / 10.0) * std::exp(-std::fabs(strike - s) / (s * 0.05));
    p.price_cents = std::max<uint64_t>(1, static_cast<uint64_t>(std::llround(value * 100.0)));
    const int64_t spread = std::max<int64_t>(1, static_cast<int64_t>(p.price_cents / 50));
    if (u01(rng) < o.wide_quote_share) {
      p.bid_cents = std::max<int64_t>(0, static_cast<int64_t>(p.price_cents) - 500 - static_cast<int64_t>(rng() % 1500));
      p.ask_cents = static_cast<int64_t>(p.price_cents) + 500 + static_cast<int64_t>(rng() % 1500);
    } else {
      p.bid_cents = static_cast<int64_t>(p.price_cents) - spread;
      p.ask_cents = static_cast<int64_t>(p.price_cents) + spread;
    }
    const double side = u01(rng);
    p.side = side < 0.4 ? 0 : side < 0.85 ? 1 : 2;
    p.size = u01(rng) < 0.01 ? 500 + rng() % 4500 : 1 + static_cast<uint64_t>(-std::log(1.0 - u01(rng) * 0.999) * 8.0);
    p.oi = rng() % 50'000;
    p.condition = rng() % 4 == 0 ? rng() % 50 : 0;
    p.exchange = rng() % 17;
    sequence += 1 + static_cast<int64_t>(rng() % 3);
    p.sequence = sequence;
    out.prints.push_back(p);
  }
  return out;
}

std::string synthetic_expiry(const SyntheticPrint& p) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08u", p.expiry_ymd);
  return buf;
}

std::string synthetic_contract(const SyntheticDay& day, const SyntheticPrint& p) {
  std::string c = day.tickers[p.ticker];
  if (c.size() < 6) c.append(6 - c.size(), ' ');
  c += synthetic_expiry(p).substr(2, 6);
  c.push_back(p.put ? 'P' : 'C');
  char buf[24];
  std::snprintf(buf, sizeof buf, "%08llu", static_cast<unsigned long long>(p.strike_milli));
  c += buf;
  return c;
}

std::string synthetic_json_row(const SyntheticDay& day, const SyntheticPrint& p) {
  static const char* const kSides[3] = {"Bid", "Ask", "Mid"};
  std::string s = "{";
  auto key = [&](const char* k) {
    if (s.size() > 1) s.push_back(',');
    json::append_quoted(s, k);
    s.push_back(':');
  };
  key("ask");
  json::append_double(s, static_cast<double>(p.ask_cents) / 100.0);
  key("bid");
  json::append_double(s, static_cast<double>(p.bid_cents) / 100.0);
  key("contract");
  json::append_quoted(s, synthetic_contract(day, p));
  key("dte");
  json::append_int(s, p.dte);
  key("expiry");
  json::append_quoted(s, synthetic_expiry(p));
  key("n");
  json::append_uint(s, p.n);
  key("oi");
  json::append_uint(s, p.oi);
  key("option_type");
  json::append_quoted(s, p.put ? "P" : "C");
  key("premium");
  json::append_double(s, static_cast<double>(p.price_cents * p.size));
  key("price");
  json::append_double(s, static_cast<double>(p.price_cents) / 100.0);
  key("side");
  json::append_quoted(s, kSides[p.side]);
  key("size");
  json::append_uint(s, p.size);
  key("strike");
  json::append_double(s, static_cast<double>(p.strike_milli) / 1000.0);
  key("ticker");
  json::append_quoted(s, day.tickers[p.ticker]);
  key("timestamp");
  json::append_quoted(s, feed::iso_utc_micros_text(p.time_us));
  key("trade_condition");
  json::append_uint(s, p.condition);
  key("trade_exchange");
  json::append_uint(s, p.exchange);
  key("trade_sequence");
  json::append_int(s, p.sequence);
  s.push_back('}');
  return s;
}

std::vector<tape::FeedPrint> synthetic_feed_prints(const SyntheticDay& day) {
  using tape::RawField;
  static const char* const kSides[3] = {"Bid", "Ask", "Mid"};
  std::vector<tape::FeedPrint> out;
  out.reserve(day.prints.size());
  tape::RawRow row;
  for (const SyntheticPrint& p : day.prints) {
    row[RawField::timestamp] = feed::iso_utc_micros_text(p.time_us);
    row[RawField::ticker] = day.tickers[p.ticker];
    row[RawField::contract] = synthetic_contract(day, p);
    row[RawField::expiry] = synthetic_expiry(p);
    row[RawField::strike] = static_cast<double>(p.strike_milli) / 1000.0;
    row[RawField::option_type] = std::string(p.put ? "P" : "C");
    row[RawField::side] = std::string(kSides[p.side]);
    row[RawField::size] = p.size;
    row[RawField::price] = static_cast<double>(p.price_cents) / 100.0;
    row[RawField::premium] = static_cast<double>(p.price_cents * p.size);
    row[RawField::dte] = static_cast<uint64_t>(p.dte);
    row[RawField::oi] = p.oi;
    row[RawField::bid] = static_cast<double>(p.bid_cents) / 100.0;
    row[RawField::ask] = static_cast<double>(p.ask_cents) / 100.0;
    row[RawField::trade_condition] = p.condition;
    row[RawField::trade_sequence] = static_cast<uint64_t>(p.sequence);
    row[RawField::trade_exchange] = p.exchange;
    row[RawField::n] = p.n;
    if (auto print = tape::raw_row_to_print(row)) out.push_back(std::move(*print));
  }
  return out;
}

}  // namespace kova::testing
