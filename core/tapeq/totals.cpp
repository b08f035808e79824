#include "core/tapeq/totals.h"

#include <algorithm>

#include "core/tape/tape_scan.h"
#include "core/tapeq/print_record.h"

namespace kova::tapeq {

namespace {

void add_slot(WindowTotals& t, const tape::FlowSlot& s) {
  for (size_t i = 0; i < 6; ++i) {
    t.size[i] += s.size[i];
    t.premium[i] += static_cast<uint64_t>(s.premium[i]);
  }
  t.prints += s.prints;
}

uint64_t ceil_minute(uint64_t us) { return us / kMinuteUs + (us % kMinuteUs != 0 ? 1 : 0); }

}  // namespace

std::pair<size_t, size_t> minute_slots_between(const std::vector<uint16_t>& keys,
                                               uint64_t from_minute, uint64_t to_minute) {
  const uint64_t to = std::min<uint64_t>(to_minute, 65'535);
  if (from_minute >= to) return {0, 0};
  const auto a = std::lower_bound(keys.begin(), keys.end(), from_minute,
                                  [](uint16_t k, uint64_t m) { return k < m; });
  const auto b = std::lower_bound(a, keys.end(), to, [](uint16_t k, uint64_t m) { return k < m; });
  return {static_cast<size_t>(a - keys.begin()), static_cast<size_t>(b - keys.begin())};
}

void add_minute_slots(const tape::TickerData& d, uint64_t from_minute, uint64_t to_minute,
                      WindowTotals& totals) {
  const auto [p, q] = minute_slots_between(d.minute_keys, from_minute, to_minute);
  for (size_t i = p; i < q && i < d.minute_slots.size(); ++i) add_slot(totals, d.minute_slots[i]);
}

void add_rows_to_totals(const std::vector<tape::SharedChunk>& chunks, uint64_t from_us,
                        uint64_t to_us, const tape::ContractKeys& keys, WindowTotals& totals) {
  for_rows_between(chunks, from_us, to_us, [&](const tape::TapeChunk& c, size_t r) {
    const uint32_t ci = c.contract_index[r];
    const unsigned right = ci < keys.size() && tape::contract_is_put(keys[ci]) ? 1 : 0;
    const unsigned slot = right * 3 + row_side(c.words[r]);
    totals.size[slot] += c.size[r];
    totals.premium[slot] += static_cast<uint64_t>(tape::row_premium(c, r));
    totals.prints += 1;
  });
}

WindowTotals ticker_totals_between(const tape::TickerTape& ticker, uint64_t a, uint64_t b) {
  WindowTotals out;
  std::vector<tape::ChunkRange> ranges;
  std::vector<std::pair<uint64_t, uint64_t>> edges;
  {
    auto lock = tape::lock_ticker(ticker);
    const tape::TickerData& d = ticker.data;
    out.facts = tape::held_span_of(d);
    out.contract_count = d.contract_keys ? d.contract_keys->size() : 0;
    const uint64_t last = d.newest_us;
    const uint64_t held_from = d.trimmed_before_us;
    if (a == 0 && last < b) {
      for (size_t i = 0; i < 6; ++i) {
        out.size[i] = d.size_by_right_side[i];
        out.premium[i] = d.premium_by_right_side[i];
      }
      out.prints = d.print_count;
      return out;
    }
    const uint64_t fa = a / kMinuteUs, ca = ceil_minute(a);
    const uint64_t fb = b / kMinuteUs, cb = ceil_minute(b);
    auto sum_minutes = [&](uint64_t m0, uint64_t m1) { add_minute_slots(d, m0, m1, out); };
    if (a % kMinuteUs == 0 && b % kMinuteUs == 0) {
      if (fa < fb) sum_minutes(fa, fb);
    } else if (a < b && a < held_from) {
      sum_minutes(fa, cb);
      out.exact = false;
    } else if (ca < fb) {
      sum_minutes(ca, fb);
      if (a < b) {
        edges = {{a, ca * kMinuteUs}, {fb * kMinuteUs, b}};
        for (const auto& [lo, hi] : edges) ranges.push_back(tape::chunk_rows_between(d, lo, hi));
      }
    } else if (a < b) {
      edges = {{a, b}};
      ranges.push_back(tape::chunk_rows_between(d, a, b));
    }
  }
  for (size_t i = 0; i < ranges.size(); ++i) {
    static const tape::ContractKeys kNoKeys;
    const auto& keys = ranges[i].contract_keys ? *ranges[i].contract_keys : kNoKeys;
    add_rows_to_totals(ranges[i].chunks, edges[i].first, edges[i].second, keys, out);
  }
  return out;
}

// ---- totals by contract ----

ContractTotalsSnapshot contract_totals_snapshot(const tape::TapeStore& store,
                                                std::string_view ticker) {
  ContractTotalsSnapshot out;
  std::vector<tape::SharedTicker> entries;
  if (ticker.empty()) {
    entries = tape::tape_all_tickers(store);
  } else if (auto t = tape::tape_ticker_entry(store, ticker)) {
    entries.push_back(std::move(t));
  }
  out.tickers.reserve(entries.size());
  for (const auto& t : entries) {
    TickerContractTotals copy;
    copy.name = t->name;
    auto lock = tape::lock_ticker(*t);
    const tape::TickerData& d = t->data;
    copy.keys = d.contract_keys;
    d.contract_keys_lent = true;
    copy.stats = d.contract_stats;
    out.facts = tape::held_span_of(d);
    out.tickers.push_back(std::move(copy));
  }
  return out;
}

tape::TapeCoverage day_totals_coverage(const tape::TapeStore& store, std::string_view ticker,
                                       const ContractTotalsSnapshot& snap) {
  const bool named = !ticker.empty() && !snap.tickers.empty();
  return tape::tape_window_coverage(
      store, ticker, 0, tape_now_offset(store) + 1,
      named ? std::optional<tape::HeldSpan>(snap.facts) : std::nullopt, false);
}

int64_t contract_measure(const tape::ContractStats& s, local::ContractOrder order) {
  using O = local::ContractOrder;
  const auto& p = s.premium_by_side;
  switch (order) {
    case O::premium: return p[0] + p[1] + p[2];
    case O::contracts:
      return static_cast<int64_t>(uint64_t{s.size_by_side[0]} + s.size_by_side[1] +
                                  s.size_by_side[2]);
    case O::prints: return s.prints;
    case O::bought_premium: return p[0];
    case O::sold_premium: return p[1];
    case O::net_premium: return p[0] - p[1];
    case O::largest_print: return s.largest_premium;
  }
  return p[0] + p[1] + p[2];
}

ContractTotalsAnswer tape_by_contract(const tape::TapeStore& store, std::string_view ticker,
                                      local::ContractOrder order, uint64_t limit) {
  ContractTotalsAnswer out;
  out.order = order;
  limit = std::clamp<uint64_t>(limit, 1, kMaxContractRows);
  std::vector<tape::SharedTicker> entries;
  if (ticker.empty()) {
    entries = tape::tape_all_tickers(store);
  } else if (auto t = tape::tape_ticker_entry(store, ticker)) {
    entries.push_back(std::move(t));
  }

  // Within a ticker the order is measure, then contract key: each ticker's
  // best `limit` hold the answer's, so only those are copied.
  struct Candidate {
    int64_t measure;
    uint64_t key;
    uint32_t ticker;
    uint32_t contract;  // position in `kept` of its ticker
  };
  ContractTotalsSnapshot snap;
  std::vector<Candidate> cands;
  std::vector<Candidate> local;
  for (uint32_t ti = 0; ti < entries.size(); ++ti) {
    const auto& t = *entries[ti];
    TickerContractTotals copy;
    copy.name = t.name;
    local.clear();
    {
      auto lock = tape::lock_ticker(t);
      const tape::TickerData& d = t.data;
      copy.keys = d.contract_keys;
      d.contract_keys_lent = true;
      const auto& keys = *d.contract_keys;
      const auto& stats = d.contract_stats;
      for (uint32_t c = 0; c < stats.size(); ++c)
        if (stats[c].prints > 0)
          local.push_back({contract_measure(stats[c], order), c < keys.size() ? keys[c] : 0, ti, c});
      out.candidates += local.size();
      auto better = [](const Candidate& x, const Candidate& y) {
        return x.measure != y.measure ? x.measure > y.measure : x.key < y.key;
      };
      if (local.size() > limit) {
        std::nth_element(local.begin(), local.begin() + static_cast<ptrdiff_t>(limit - 1),
                         local.end(), better);
        local.resize(limit);
      }
      copy.stats.reserve(local.size());
      for (auto& c : local) {
        copy.stats.push_back(stats[c.contract]);
        c.contract = static_cast<uint32_t>(copy.stats.size() - 1);
      }
      snap.facts = tape::held_span_of(d);
    }
    cands.insert(cands.end(), local.begin(), local.end());
    snap.tickers.push_back(std::move(copy));
  }
  auto before = [&](const Candidate& x, const Candidate& y) {
    if (x.measure != y.measure) return x.measure > y.measure;
    if (x.ticker != y.ticker) {
      const std::string_view nx = *snap.tickers[x.ticker].name, ny = *snap.tickers[y.ticker].name;
      if (nx != ny) return nx < ny;
      return x.ticker < y.ticker;
    }
    return x.key < y.key;
  };
  const size_t keep = std::min<size_t>(limit, cands.size());
  std::partial_sort(cands.begin(), cands.begin() + static_cast<ptrdiff_t>(keep), cands.end(),
                    before);
  cands.resize(keep);

  const int64_t epoch = store.epoch_us.load();
  auto ms = [&](uint64_t offset) { return tape::tape_ms_from_offset(epoch, offset); };
  out.rows.reserve(keep);
  for (const Candidate& c : cands) {
    const auto& tt = snap.tickers[c.ticker];
    const tape::ContractStats& s = tt.stats[c.contract];
    const uint64_t key = c.key;
    ContractTotalsRow r;
    r.contract = tape::scan_contract_symbol(*tt.name, key, true);
    r.expiry = expiry_text(tape::contract_expiry(key));
    if (s.largest_oi != 0) r.open_interest = s.largest_oi;
    r.ticker = tt.name;
    r.strike = tape::contract_strike(key) / 1'000.0;
    r.contracts = uint64_t{s.size_by_side[0]} + s.size_by_side[1] + s.size_by_side[2];
    r.premium_bought = static_cast<double>(s.premium_by_side[0]) / 100.0;
    r.premium_sold = static_cast<double>(s.premium_by_side[1]) / 100.0;
    r.premium_mid = static_cast<double>(s.premium_by_side[2]) / 100.0;
    r.premium = static_cast<double>(s.premium_by_side[0] + s.premium_by_side[1] +
                                    s.premium_by_side[2]) /
                100.0;
    r.largest_premium = static_cast<double>(s.largest_premium) / 100.0;
    r.largest_price = s.largest_price / 10'000.0;
    r.largest_time_ms = ms(s.largest_time_key / 256);
    r.last_price = s.last_price / 10'000.0;
    r.first_time_ms = ms(s.first_us == UINT64_MAX ? 0 : s.first_us);
    r.last_time_ms = ms(s.last_us);
    r.contracts_by_side = s.size_by_side;
    r.size_vs_quote = {s.size_at_ask, s.size_at_bid, s.size_between};
    r.prints = s.prints;
    r.largest_size = s.largest_size;
    r.is_put = tape::contract_is_put(key);
    r.largest_side = s.largest_side > 2 ? 2 : s.largest_side;
    out.rows.push_back(std::move(r));
  }
  out.coverage = day_totals_coverage(store, ticker, snap);
  out.as_of = tape_as_of(store);
  return out;
}

}  // namespace kova::tapeq
