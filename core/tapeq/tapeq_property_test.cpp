// Every query against an independent walk over the plain list of the same
// prints, on seeded random tapes, again after more ingest, after late prints
// into sealed chunks and after a trim.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/tape/tape_scan.h"
#include "core/tapeq/grid.h"
#include "core/tapeq/prints.h"
#include "core/tapeq/reference.h"
#include "core/tapeq/series.h"
#include "core/tapeq/tapeq_test_util.h"
#include "core/tapeq/totals.h"

namespace kova::tapeq {
namespace {

using namespace testing;

constexpr uint64_t kDayFrom = 9 * kHourUs + 30 * kMinuteUs;
constexpr uint64_t kDayTo = 16 * kHourUs;

int64_t prop_ms(uint64_t offset) { return (kEpochUs + static_cast<int64_t>(offset)) / 1000; }

struct PropertyRun {
  TapeFixture f;
  std::mt19937_64 rng;
  uint64_t held_from(const std::string& t) {
    auto e = tape::tape_ticker_entry(f.store(), t);
    return e ? e->data.trimmed_before_us : 0;
  }
  uint64_t now() { return tape_now_offset(f.store()); }
  uint64_t pick_time() { return kDayFrom + rng() % (kDayTo - kDayFrom); }

  void check_totals(const std::string& t) {
    auto e = tape::tape_ticker_entry(f.store(), t);
    if (!e) return;
    for (int i = 0; i < 3; ++i) {
      uint64_t a = pick_time(), b = pick_time();
      if (i == 0) a = a / kMinuteUs * kMinuteUs;
      const WindowTotals w = ticker_totals_between(*e, a, b);
      WindowTotals want;
      uint64_t lo = a, hi = b;
      if (!w.exact) {
        lo = a / kMinuteUs * kMinuteUs;
        hi = (b + kMinuteUs - 1) / kMinuteUs * kMinuteUs;
      }
      for (const auto& p : f.plain) {
        if (p.ticker != t || p.t < lo || p.t >= hi) continue;
        const unsigned slot = (tape::contract_is_put(p.key) ? 3 : 0) + p.side;
        want.size[slot] += p.size;
        want.premium[slot] += static_cast<uint64_t>(p.premium);
        ++want.prints;
      }
      ASSERT_EQ(w.prints, want.prints) << t << " " << a << " " << b;
      ASSERT_EQ(w.size, want.size);
      ASSERT_EQ(w.premium, want.premium);
    }
  }

  void check_top_prints(bool trimmed) {
    const auto tickers = tape::tape_all_tickers(f.store());
    std::map<std::string, uint32_t> position;
    for (uint32_t i = 0; i < tickers.size(); ++i) position[*tickers[i]->name] = i;
    for (int i = 0; i < 3; ++i) {
      const uint64_t limit = i == 0 ? 1 + rng() % 32 : 1 + rng() % 80;
      const bool use_since = !trimmed && rng() % 2;
      const uint64_t since = use_since ? pick_time() : 0;
      const double min = trimmed || rng() % 2 ? 0 : static_cast<double>(rng() % 5'000);
      const auto got = tape_top_prints(f.store(), "", min, use_since ? std::optional(prop_ms(since)) : std::nullopt, limit);
      if (trimmed && (limit > 32)) continue;
      std::vector<const PlainPrint*> want;
      for (const auto& p : f.plain)
        if (p.t >= since / 1000 * 1000 && p.premium >= static_cast<int64_t>(min * 100)) want.push_back(&p);
      std::sort(want.begin(), want.end(), [&](const PlainPrint* x, const PlainPrint* y) {
        if (x->premium != y->premium) return x->premium > y->premium;
        if (x->t * 256 + x->code8 != y->t * 256 + y->code8) return x->t * 256 + x->code8 < y->t * 256 + y->code8;
        if (x->seq != y->seq) return x->seq < y->seq;
        return position[x->ticker] < position[y->ticker];  // contract index ties only across tickers here
      });
      ASSERT_EQ(got.matched, want.size());
      ASSERT_EQ(got.prints.size(), std::min<size_t>(limit, want.size()));
      for (size_t k = 0; k < got.prints.size(); ++k) {
        ASSERT_EQ(got.prints[k].sequence, want[k]->seq) << k << " of " << limit;
        ASSERT_EQ(*got.prints[k].ticker, want[k]->ticker);
      }
    }
  }

  void check_by_contract() {
    for (auto order : {local::ContractOrder::premium, local::ContractOrder::contracts,
                       local::ContractOrder::net_premium}) {
      std::map<std::pair<std::string, uint64_t>, std::array<int64_t, 3>> sums;  // premium, size, net
      for (const auto& p : f.plain) {
        auto& s = sums[{p.ticker, p.key}];
        s[0] += p.premium;
        s[1] += p.size;
        s[2] += p.side == 0 ? p.premium : p.side == 1 ? -p.premium : 0;
      }
      std::vector<std::pair<int64_t, std::pair<std::string, uint64_t>>> want;
      for (const auto& [k, s] : sums)
        want.push_back({order == local::ContractOrder::premium ? s[0]
                        : order == local::ContractOrder::contracts ? s[1] : s[2], k});
      std::sort(want.begin(), want.end(), [](const auto& x, const auto& y) {
        return x.first != y.first ? x.first > y.first : x.second < y.second;
      });
      const uint64_t limit = 1 + rng() % 30;
      const auto got = tape_by_contract(f.store(), "", order, limit);
      ASSERT_EQ(got.candidates, want.size());
      ASSERT_EQ(got.rows.size(), std::min<size_t>(limit, want.size()));
      for (size_t k = 0; k < got.rows.size(); ++k) {
        ASSERT_EQ(*got.rows[k].ticker, want[k].second.first);
        ASSERT_EQ(got.rows[k].contract, tape::scan_contract_symbol(want[k].second.first, want[k].second.second, true));
      }
    }
  }

  void check_prints_between(const std::string& t) {
    local::PrintsFilter filter;
    const uint64_t floor = held_from(t);
    uint64_t a = std::max(pick_time(), floor), b = pick_time();
    a = a / 1000 * 1000 + (a % 1000 ? 1000 : 0);
    b = b / 1000 * 1000;
    filter.n = 1 + rng() % 50;
    filter.newest = rng() % 2;
    filter.right = static_cast<uint8_t>(rng() % 3);
    filter.side = static_cast<int8_t>(static_cast<int>(rng() % 4) - 1);
    filter.size = static_cast<int32_t>(rng() % 20);
    filter.min = rng() % 2 ? 0.0 : static_cast<double>(rng() % 3'000);
    const auto got = tape_prints_between(f.store(), t, prop_ms(a), prop_ms(b), filter);
    std::vector<const PlainPrint*> want;
    for (const auto& p : f.plain) {
      if (p.ticker != t || p.t < a || p.t >= b) continue;
      if (p.size < static_cast<uint32_t>(filter.size)) continue;
      if (filter.side >= 0 && p.side != static_cast<unsigned>(filter.side)) continue;
      if (filter.right != 2 && tape::contract_is_put(p.key) != (filter.right == 1)) continue;
      if (p.premium < static_cast<int64_t>(filter.min * 100)) continue;
      want.push_back(&p);
    }
    std::sort(want.begin(), want.end(), [](const PlainPrint* x, const PlainPrint* y) {
      return std::tuple(x->t, x->code8, x->seq) < std::tuple(y->t, y->code8, y->seq);
    });
    ASSERT_EQ(got.matched, want.size());
    const size_t kept = std::min<size_t>(filter.n, want.size());
    ASSERT_EQ(got.prints.size(), kept);
    const size_t first = filter.newest ? want.size() - kept : 0;
    for (size_t k = 0; k < kept; ++k) ASSERT_EQ(got.prints[k].sequence, want[first + k]->seq);
  }

  void check_grids(const std::string& t, bool trimmed) {
    const uint64_t since = pick_time();
    const auto g = tape_strike_grid(f.store(), t, local::WindowSince{prop_ms(since)}, GridMeasure::contracts);
    const uint64_t start = since / 1000 * 1000;
    if (g.available) {
      ASSERT_EQ(grid_of_rows(g.rows), oracle_contract_grid(f.plain, t, start, now() + 1));
    } else {
      ASSERT_TRUE(trimmed);
    }
    const uint64_t at = pick_time();
    const auto ga = tape_strike_grid_at(f.store(), t, GridMeasure::contracts, prop_ms(at));
    const uint64_t cutoff = (at / 1000 * 1000 / kMinuteUs + 1) * kMinuteUs;
    if (ga.available) {
      ASSERT_EQ(grid_of_rows(ga.rows), oracle_contract_grid(f.plain, t, 0, cutoff));
    }
  }

  void check_series(const std::string& t) {
    std::map<uint64_t, uint64_t> counts;
    for (const auto& p : f.plain)
      if (p.ticker == t) ++counts[p.key];
    if (counts.empty()) return;
    auto it = counts.begin();
    std::advance(it, static_cast<long>(rng() % counts.size()));
    const auto s = tape_contract_series(f.store(), t, it->first, 300, 0, local::kFarFutureMs);
    ASSERT_EQ(s.prints, it->second);
  }

  void check_reference(const std::string& t) {
    const auto cached = tape_reference_level(f.store(), t, 0, local::kFarFutureMs);
    {
      std::lock_guard g(f.store().cache_lock);
      f.store().tape_answer_caches.queues[2].clear();
    }
    const auto fresh = tape_reference_level(f.store(), t, 0, local::kFarFutureMs);
    ASSERT_EQ(cached.series.size(), fresh.series.size());
    for (size_t i = 0; i < fresh.series.size(); ++i) {
      ASSERT_EQ(cached.series[i].kind, fresh.series[i].kind);
      ASSERT_EQ(cached.series[i].level_usd, fresh.series[i].level_usd);
    }
    ASSERT_EQ(cached.level.level, fresh.level.level);
  }

  void check_all(bool trimmed) {
    for (const char* t : {"SPY", "SPXW", "AAPL"}) {
      if (!trimmed) check_totals(t);
      check_prints_between(t);
      check_grids(t, trimmed);
      if (!trimmed) check_series(t);
      check_reference(t);
    }
    check_top_prints(trimmed);
    check_by_contract();
  }
};

TEST(TapeQueryProperty, EveryQueryEqualsTheWalkOverThePlainPrints) {
  for (uint64_t seed = 1; seed <= 1000; ++seed) {
    SCOPED_TRACE(seed);
    PropertyRun run{{}, std::mt19937_64(seed)};
    const bool big = seed % 100 == 0;
    const size_t count = big ? 40'000 : 20 + seed % 200;
    const uint64_t mid = kDayFrom + (kDayTo - kDayFrom) / 2;
    run.f.add(random_prints(run.rng, count, kDayFrom, mid));
    run.check_all(false);
    if (::testing::Test::HasFatalFailure()) return;
    run.f.add(random_prints(run.rng, count / 2, mid, kDayTo));  // more ingest
    run.check_all(false);
    if (::testing::Test::HasFatalFailure()) return;
    run.f.add(random_prints(run.rng, 1 + count / 20, kDayFrom, mid));  // late prints
    run.check_all(false);
    if (::testing::Test::HasFatalFailure()) return;
    if (big) {
      run.f.trim(1);
      run.check_all(true);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace kova::tapeq
