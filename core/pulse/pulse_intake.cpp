#include <algorithm>
#include <cmath>
#include <map>

#include "core/base/hash.h"
#include "core/pulse/pulse.h"

namespace kova::pulse {

LegCategory leg_category(uint32_t code9) {
  if (code9 == 35 || code9 == 38 || code9 == 67 || code9 == 124 || (code9 >= 130 && code9 <= 144))
    return LegCategory::MultiLeg;
  if (code9 >= 125 && code9 <= 129) return LegCategory::SingleLeg;
  return LegCategory::Other;
}

size_t PrintIdHash::operator()(const PrintId& p) const {
  uint64_t h = p.time_code * 0x9E3779B97F4A7C15ULL;
  h ^= (uint64_t{p.ticker} << 32 | p.contract) * 0xC2B2AE3D27D4EB4FULL;
  h ^= uint64_t{p.trade_sequence} * 0x165667B19E3779F9ULL;
  return static_cast<size_t>(h ^ (h >> 29));
}

size_t GroupKeyHash::operator()(const GroupKey& k) const {
  const uint64_t h = (uint64_t{k.ticker} << 32 | k.contract) * 0x9E3779B97F4A7C15ULL;
  return static_cast<size_t>(h ^ (h >> 31));
}

void PulseCache::reset(int64_t new_day) {
  tickers.clear();
  registry.clear();
  registry_index.clear();
  gates.clear();
  texts.clear();
  open_round = PulseState{};
  states[0].reset();
  states[1].reset();
  valid = true;
  day = new_day;
}

void pulse_chunk_intake(const tape::TapeChunk& chunk, std::vector<CategorySizes>& sizes,
                        std::vector<PulseLargePrint>& large_prints) {
  const size_t n = chunk.rows();
  for (size_t r = 0; r < n; ++r) {
    const uint64_t word = chunk.words[r];
    const uint32_t contract = chunk.contract_index[r];
    if (contract >= sizes.size()) sizes.resize(size_t{contract} + 1, CategorySizes{});
    const auto cat = leg_category(static_cast<uint32_t>((word >> 10) & 0x1FF));
    sizes[contract][static_cast<size_t>(cat)] += chunk.size[r];
    const int64_t premium = tape::row_premium(chunk, r);
    if (premium < kLargePrintCents) continue;
    const uint64_t side_bits = (word >> 8) & 3;
    PulseLargePrint p;
    p.time = word >> 27;
    p.premium = static_cast<uint64_t>(premium);
    p.time_code = word >> 19;
    p.contract = contract;
    p.size = chunk.size[r];
    p.trade_sequence = chunk.trade_sequence[r];
    p.side = side_bits == 0 ? 0 : side_bits == 1 ? 1 : 2;
    large_prints.push_back(p);
  }
}

std::optional<double> pulse_implied_price(const tape::TickerData& ticker, int64_t tape_day) {
  const auto& stats = ticker.contract_stats;
  const auto& keys = *ticker.contract_keys;
  const size_t n = std::min(stats.size(), keys.size());
  uint64_t latest = 0;
  bool any = false;
  for (size_t i = 0; i < n; ++i)
    if (stats[i].prints > 0) {
      latest = any ? std::max(latest, stats[i].last_us) : stats[i].last_us;
      any = true;
    }
  if (!any) return std::nullopt;
  const uint64_t cutoff = latest >= 1'800'000'000 ? latest - 1'800'000'000 : 0;
  struct Pair {
    std::optional<double> call, put;
  };
  std::map<std::pair<uint32_t, uint32_t>, Pair> book;
  for (size_t i = 0; i < n; ++i) {
    const tape::ContractStats& c = stats[i];
    if (c.prints == 0 || c.last_price == 0 || c.last_us < cutoff) continue;
    const uint32_t expiry = tape::contract_expiry(keys[i]);
    if (static_cast<int64_t>(expiry) < tape_day) continue;
    Pair& slot = book[{expiry, tape::contract_strike(keys[i])}];
    (tape::contract_is_put(keys[i]) ? slot.put : slot.call) = c.last_price / 10'000.0;
  }
  int tried = 0;
  auto it = book.begin();
  while (it != book.end() && tried < 3) {
    const uint32_t expiry = it->first.first;
    ++tried;
    std::vector<std::pair<double, double>> strikes;  // (K, call − put)
    for (; it != book.end() && it->first.first == expiry; ++it)
      if (it->second.call && it->second.put)
        strikes.emplace_back(it->first.second / 1000.0, *it->second.call - *it->second.put);
    if (strikes.empty()) continue;
    size_t best = 0;
    for (size_t i = 1; i < strikes.size(); ++i)
      if (std::abs(strikes[i].second) < std::abs(strikes[best].second)) best = i;
    const double s0 = strikes[best].first + strikes[best].second;
    if (s0 <= 0) continue;
    double sum = s0;
    int count = 1;
    for (size_t j : {best - 1, best + 1}) {
      if (j >= strikes.size()) continue;  // best − 1 wraps past the start
      const double s = strikes[j].first + strikes[j].second;
      if (s > 0 && std::abs(s - s0) / s0 <= 0.01) {
        sum += s;
        ++count;
      }
    }
    return sum / count;
  }
  return std::nullopt;
}

namespace {

// Whether the snapshot's sealed chunks continue what the entry read.
bool pulse_chunks_continue(const std::vector<tape::SharedChunk>& read,
                           const std::vector<tape::SharedChunk>& snapshot, size_t sealed,
                           size_t& already) {
  already = 0;
  if (read.empty() || sealed == 0) return true;
  auto found = std::find(read.begin(), read.end(), snapshot.front());
  if (found == read.end()) return false;
  const size_t p = static_cast<size_t>(found - read.begin());
  const size_t count = read.size() - p;
  if (count > sealed) return false;
  for (size_t i = 0; i < count; ++i)
    if (read[p + i] != snapshot[i]) return false;
  already = count;
  return true;
}

}  // namespace

std::vector<tape::SharedTicker> pulse_intake(PulseCache& cache, const tape::TapeStore& tape) {
  std::vector<tape::SharedTicker> out;
  const int64_t day = tape.day.load();
  for (const tape::SharedTicker& ticker : tape::tape_all_tickers(tape)) {
    auto found = cache.tickers.find(*ticker->name);
    if (found != cache.tickers.end()) {
      const uint64_t rev = ticker->revision.load();
      if (rev != 0 && rev == found->second.change_counter) {
        out.push_back(ticker);
        continue;
      }
    }
    tape::ChunkRange range;
    uint64_t revision = 0;
    {
      auto lock = tape::lock_ticker(*ticker);
      if (ticker->data.print_count == 0) continue;
      range = tape::ticker_all_chunks(ticker->data);
      revision = ticker->revision.load();
    }
    if (found == cache.tickers.end()) {
      found = cache.tickers.emplace(*ticker->name, PulseTickerEntry{}).first;
      found->second.name = ticker->name;
    }
    PulseTickerEntry& e = found->second;
    const size_t sealed = std::min(range.closed_count, range.chunks.size());
    std::vector<tape::SharedChunk> snapshot(range.chunks.begin(),
                                            range.chunks.begin() + static_cast<ptrdiff_t>(sealed));
    size_t already = 0;
    if (!pulse_chunks_continue(e.sealed_chunks, snapshot, sealed, already)) {
      e.contract_sizes.clear();
      e.sealed_large_prints.clear();
      already = 0;
    }
    for (size_t i = already; i < sealed; ++i)
      pulse_chunk_intake(*snapshot[i], e.contract_sizes, e.sealed_large_prints);
    e.sealed_chunks = std::move(snapshot);
    e.growing_sizes.clear();
    e.growing_large_prints.clear();
    if (range.chunks.size() > sealed) {
      std::vector<CategorySizes> scratch;
      for (size_t i = sealed; i < range.chunks.size(); ++i)
        pulse_chunk_intake(*range.chunks[i], scratch, e.growing_large_prints);
      for (size_t c = 0; c < scratch.size(); ++c)
        if (scratch[c][0] != 0 || scratch[c][1] != 0 || scratch[c][2] != 0)
          e.growing_sizes[static_cast<uint32_t>(c)] = scratch[c];
    }
    e.contract_table = range.contract_keys;
    e.change_counter = revision;
    e.has_implied_price = false;
    if (!e.sealed_large_prints.empty() || !e.growing_large_prints.empty()) {
      auto lock = tape::lock_ticker(*ticker);
      if (auto price = pulse_implied_price(ticker->data, day)) {
        e.has_implied_price = true;
        e.implied_price = *price;
      }
    }
    out.push_back(ticker);
  }
  return out;
}

}  // namespace kova::pulse
