#include "testing/day_summary_encoder.h"

#include <map>
#include <tuple>

#include "core/compress/raw_deflate.h"
#include "core/summary/day_summary.h"
#include "testing/synthetic_day.h"

namespace kova::testing {
namespace {

void mdy_put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Byte plane j of every value, for j < k (lowest byte first).
void mdy_put_planar(std::vector<uint8_t>& out, const std::vector<uint32_t>& values, int k) {
  for (int j = 0; j < k; ++j)
    for (uint32_t v : values) out.push_back(static_cast<uint8_t>(v >> (8 * j)));
}

std::string mdy_join_lines(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) out += (i ? "\n" : "") + names[i];
  return out;
}

uint32_t mdy_saturated(uint64_t v) { return v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v); }

}  // namespace

std::string standard_header(const std::string& extra, const std::string& day, uint64_t head_n,
                            const std::string& epoch) {
  return R"({"v":1,"day":")" + day + R"(","head_n":)" + std::to_string(head_n) + R"(,"epoch":")" + epoch +
         R"(","fields":["ask_size","bid_size","mid_size","ask_prem","bid_prem","mid_prem","prints"],)"
         R"("minute_fields":["call_ask_prem","call_bid_prem","put_ask_prem","put_bid_prem"])" +
         extra + "}";
}

std::vector<uint8_t> summary_body(const SummaryParts& s) {
  std::vector<uint8_t> b;
  const std::string roots = mdy_join_lines(s.roots), others = mdy_join_lines(s.others),
                    names = mdy_join_lines(s.minute_names);
  mdy_put32(b, static_cast<uint32_t>(s.roots.size()));
  mdy_put32(b, static_cast<uint32_t>(roots.size()));
  mdy_put32(b, static_cast<uint32_t>(s.contracts.size()));
  mdy_put32(b, static_cast<uint32_t>(s.others.size()));
  b.insert(b.end(), roots.begin(), roots.end());
  std::vector<uint32_t> root_col, expiry_col, strike_col;
  for (const auto& c : s.contracts) {
    root_col.push_back(c.root);
    expiry_col.push_back(c.yymmdd);
    strike_col.push_back(c.strike);
  }
  mdy_put_planar(b, root_col, 2);
  mdy_put_planar(b, expiry_col, 4);
  for (const auto& c : s.contracts) b.push_back(c.side);
  mdy_put_planar(b, strike_col, 4);
  mdy_put32(b, static_cast<uint32_t>(others.size()));
  b.insert(b.end(), others.begin(), others.end());
  for (int col = 0; col < 7; ++col) {
    std::vector<uint32_t> v;
    for (const auto& t : s.totals) v.push_back(t[col]);
    mdy_put_planar(b, v, 4);
  }
  mdy_put32(b, static_cast<uint32_t>(s.minute_names.size()));
  mdy_put32(b, static_cast<uint32_t>(names.size()));
  mdy_put32(b, static_cast<uint32_t>(s.minutes.size()));
  b.insert(b.end(), names.begin(), names.end());
  mdy_put_planar(b, s.minute_counts, 4);
  mdy_put_planar(b, std::vector<uint32_t>(s.minutes.begin(), s.minutes.end()), 2);
  for (int col = 0; col < 4; ++col) {
    std::vector<uint32_t> v;
    for (const auto& t : s.minute_values) v.push_back(t[col]);
    mdy_put_planar(b, v, 4);
  }
  return b;
}

std::vector<uint8_t> summary_frame(const std::string& header, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> f = {'M', 'D', 'Y', '1'};
  const uint32_t h = static_cast<uint32_t>(header.size());
  for (int i = 3; i >= 0; --i) f.push_back(static_cast<uint8_t>(h >> (8 * i)));
  f.insert(f.end(), header.begin(), header.end());
  auto deflated = deflate_raw_fast(body);
  if (deflated) f.insert(f.end(), deflated->begin(), deflated->end());
  return f;
}

std::vector<uint8_t> summary_frame(const SummaryParts& s) { return summary_frame(s.header, summary_body(s)); }

SummaryParts synthetic_day_summary(const SyntheticDay& day, const std::string& epoch,
                                   std::optional<uint64_t> until_n, const std::string& extra) {
  // Contracts in (ticker, expiry, put, strike) order; totals by synthetic side
  // (0 bid, 1 ask, 2 mid).
  struct Sums {
    std::array<uint64_t, 3> size{};
    std::array<uint64_t, 3> dollars{};
    uint64_t prints = 0;
  };
  std::map<std::tuple<uint32_t, uint32_t, bool, uint64_t>, Sums> by_contract;
  uint64_t head = 0;
  for (const SyntheticPrint& p : day.prints) {
    if (p.repeated || (until_n && p.n > *until_n)) continue;
    head = std::max(head, p.n);
    Sums& s = by_contract[{p.ticker, p.expiry_ymd, p.put, p.strike_milli}];
    const uint8_t side = p.side < 3 ? p.side : 2;
    s.size[side] += p.size;
    s.dollars[side] += p.price_cents * p.size;  // cents per share x 100 shares, in dollars
    s.prints += 1;
  }
  SummaryParts out;
  std::map<uint32_t, uint16_t> root_of;
  for (const auto& [key, s] : by_contract) {
    const auto [ticker, ymd, put, strike] = key;
    auto [it, added] = root_of.try_emplace(ticker, static_cast<uint16_t>(out.roots.size()));
    if (added) out.roots.push_back(day.tickers.at(ticker));
    out.contracts.push_back(SummaryContract{it->second, ymd % 1'000'000, static_cast<uint8_t>(put ? 1 : 0),
                                            mdy_saturated(strike)});
    out.totals.push_back({mdy_saturated(s.size[1]), mdy_saturated(s.size[0]), mdy_saturated(s.size[2]),
                          mdy_saturated(s.dollars[1]), mdy_saturated(s.dollars[0]), mdy_saturated(s.dollars[2]),
                          mdy_saturated(s.prints)});
  }
  out.header = standard_header(extra, summary::epoch_day_ymd(day.day), until_n ? *until_n : head, epoch);
  return out;
}

}  // namespace kova::testing
