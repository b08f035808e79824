#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "core/base/hash.h"
#include "core/pulse/pulse.h"

namespace kova::pulse {

namespace {

constexpr LegCategory pulse_leg_category_of(uint32_t code9) {
  if (code9 == 35 || code9 == 38 || code9 == 67 || code9 == 124 || (code9 >= 130 && code9 <= 144))
    return LegCategory::MultiLeg;
  if (code9 >= 125 && code9 <= 129) return LegCategory::SingleLeg;
  return LegCategory::Other;
}

// Every nine-bit code's category: the intake looks one up per row, and the
// codes of neighbouring rows follow no pattern a branch could learn.
constexpr std::array<LegCategory, 512> kLegCategories = [] {
  std::array<LegCategory, 512> t{};
  for (uint32_t c = 0; c < t.size(); ++c) t[c] = pulse_leg_category_of(c);
  return t;
}();

}  // namespace

LegCategory leg_category(uint32_t code9) {
  return code9 < kLegCategories.size() ? kLegCategories[code9] : pulse_leg_category_of(code9);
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

namespace {
// Past this many noted reads a row cache reads every row anew instead.
constexpr size_t kPulseReadsListed = 1 << 18;
}  // namespace

void PulseRowCache::note_read(const PulseTickerEntry* e, uint32_t contract) {
  if (all_since) return;
  if (read_since.size() >= kPulseReadsListed) {
    all_since = true;
    read_since = {};
    return;
  }
  read_since.emplace_back(e, contract);
}

void PulseRowCache::note_restart(const PulseTickerEntry* e) {
  if (!all_since) restarted_since.push_back(e);
}

void PulseRowCache::clear_since() {
  read_since.clear();
  restarted_since.clear();
  all_since = false;
}

void PulseCache::reset(int64_t new_day) {
  tickers.clear();
  registry.clear();
  registry_index.clear();
  registry_hashes.clear();
  registry_entries.clear();
  last_read.clear();
  gates.clear();
  open_round = PulseOpenRound{};
  context = PulseContext{};
  row_caches[0] = PulseRowCache{};
  row_caches[1] = PulseRowCache{};
  states[0].reset();
  states[1].reset();
  valid = true;
  day = new_day;
}

namespace {

// Adds rows [from, to) of a chunk: sizes through `add_size(contract, category,
// size)`, large prints to the list.
template <class AddSize>
void pulse_rows_intake(const tape::TapeChunk& chunk, size_t from, size_t to, AddSize&& add_size,
                       std::vector<PulseLargePrint>& large_prints) {
  // The columns are read where they lie; only a row flagged with a premium
  // of its own asks the chunk for it.
  const uint64_t* words = chunk.words.data();
  const uint32_t* contracts = chunk.contract_index.data();
  const uint32_t* sizes = chunk.size.data();
  const uint32_t* prices = chunk.price.data();
  for (size_t r = from; r < to; ++r) {
    const uint64_t word = words[r];
    const uint32_t contract = contracts[r];
    const uint32_t size = sizes[r];
    add_size(contract, static_cast<size_t>(kLegCategories[(word >> 10) & 0x1FF]), size);
    const int64_t premium = tape::row_premium_of(chunk, r, word, size, prices[r]);
    if (premium < kLargePrintCents) continue;
    const uint64_t side_bits = (word >> 8) & 3;
    PulseLargePrint p;
    p.time = word >> 27;
    p.premium = static_cast<uint64_t>(premium);
    p.time_code = word >> 19;
    p.contract = contract;
    p.size = size;
    p.trade_sequence = chunk.trade_sequence[r];
    p.side = side_bits == 0 ? 0 : side_bits == 1 ? 1 : 2;
    large_prints.push_back(p);
  }
}

}  // namespace

void pulse_chunk_intake(const tape::TapeChunk& chunk, std::vector<CategorySizes>& sizes,
                        std::vector<PulseLargePrint>& large_prints) {
  pulse_rows_intake(
      chunk, 0, chunk.rows(),
      [&](uint32_t contract, size_t cat, uint32_t size) {
        if (contract >= sizes.size()) sizes.resize(size_t{contract} + 1, CategorySizes{});
        pulse_add_size(sizes[contract][cat], size);
      },
      large_prints);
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

namespace {

// Notes the contracts of rows [from, to) as read for both row caches.
void pulse_stamp_rows(PulseCache& cache, const PulseTickerEntry& e, const tape::TapeChunk& chunk,
                      size_t from, size_t to) {
  for (PulseRowCache& rc : cache.row_caches) {
    if (rc.all_since) continue;
    uint32_t last = UINT32_MAX;
    for (size_t r = from; r < to && !rc.all_since; ++r) {
      const uint32_t c = chunk.contract_index[r];
      if (c != last) rc.note_read(&e, c);
      last = c;
    }
  }
}

void pulse_note_restart(PulseCache& cache, const PulseTickerEntry& e) {
  for (PulseRowCache& rc : cache.row_caches) rc.note_restart(&e);
}

}  // namespace

std::vector<PulseTickerRead> pulse_intake(PulseCache& cache, const tape::TapeStore& tape) {
  std::vector<PulseTickerRead> out;
  std::vector<std::pair<const tape::TickerTape*, PulseTickerEntry*>> seen;
  const std::vector<tape::SharedTicker> all = tape::tape_all_tickers(tape);
  seen.resize(all.size(), {nullptr, nullptr});
  for (size_t place = 0; place < all.size(); ++place) {
    const tape::SharedTicker& ticker = all[place];
    PulseTickerEntry* e = nullptr;
    if (place < cache.last_read.size() && cache.last_read[place].first == ticker.get() &&
        cache.last_read[place].second->name == ticker->name) {
      e = cache.last_read[place].second;  // the entry made for this very ticker
    } else if (auto found = cache.tickers.find(*ticker->name); found != cache.tickers.end()) {
      e = &found->second;
      if (e->name != ticker->name) {
        // Another tape ticker under this name (a restored tape): start again.
        const uint32_t registry = e->registry;
        *e = PulseTickerEntry{};
        e->name = ticker->name;
        e->registry = registry;
        pulse_note_restart(cache, *e);
      }
    }
    if (e) seen[place] = {ticker.get(), e};
    if (e && e->read_once && ticker->revision.load() == e->change_counter) {
      out.push_back({ticker, e});
      continue;
    }
    std::vector<tape::SharedChunk> snapshot;
    size_t already = 0;
    {
      auto lock = tape::lock_ticker(*ticker);
      const tape::TickerData& d = ticker->data;
      if (d.print_count == 0) continue;
      if (!e) {
        e = &cache.tickers.emplace(*ticker->name, PulseTickerEntry{}).first->second;
        e->name = ticker->name;
        seen[place] = {ticker.get(), e};
      }
      snapshot.reserve(d.closed_chunks.size());
      // Every contract index the rows can hold is below the table's size:
      // the size tables are made once at that size, not grown row by row.
      // The sealed one only once there are sealed chunks to read: most
      // tickers never fill a chunk, and their table would stay empty.
      const size_t contracts = d.contract_keys ? d.contract_keys->size() : 0;
      if (e->tail_sizes.size() < contracts) e->tail_sizes.resize(contracts, CategorySizes{});
      for (const tape::ClosedChunk& c : d.closed_chunks) {
        c.lent = true;  // held from now on: the writer changes a copy
        snapshot.push_back(c.chunk);
      }
      // The tail is read where it stands: only the rows added at its end
      // since the last call, unless rows already read have moved.
      const tape::TapeChunk& tail = d.tail;
      bool tail_anew =
          !e->read_once || d.tail_reshapes != e->tail_reshapes || tail.rows() < e->tail_rows;
      if (!pulse_chunks_continue(e->sealed_chunks, snapshot, snapshot.size(), already)) {
        // Every size is read again, the tail's with them.
        std::fill(e->contract_sizes.begin(), e->contract_sizes.end(), CategorySizes{});
        e->sealed_large_prints.clear();
        e->sealed_marks.clear();
        already = 0;
        tail_anew = true;
      }
      if (already < snapshot.size() && e->contract_sizes.size() < contracts)
        e->contract_sizes.resize(contracts, CategorySizes{});
      if (tail_anew) {
        std::fill(e->tail_sizes.begin(), e->tail_sizes.end(), CategorySizes{});
        e->growing_large_prints.clear();
        e->growing_marks.clear();
        e->tail_rows = 0;
        pulse_note_restart(cache, *e);
      }
      pulse_stamp_rows(cache, *e, tail, e->tail_rows, tail.rows());
      pulse_rows_intake(
          tail, e->tail_rows, tail.rows(),
          [&](uint32_t contract, size_t cat, uint32_t size) {
            if (contract >= e->tail_sizes.size())
              e->tail_sizes.resize(size_t{contract} + 1, CategorySizes{});
            pulse_add_size(e->tail_sizes[contract][cat], size);
          },
          e->growing_large_prints);
      e->growing_marks.resize(e->growing_large_prints.size(), 0);
      e->tail_rows = tail.rows();
      e->tail_reshapes = d.tail_reshapes;
      d.contract_keys_lent = true;
      e->contract_table = d.contract_keys;
      e->change_counter = ticker->revision.load();
      e->read_once = true;
      e->implied_for.reset();
    }
    for (size_t i = already; i < snapshot.size(); ++i) {
      pulse_chunk_intake(*snapshot[i], e->contract_sizes, e->sealed_large_prints);
      pulse_stamp_rows(cache, *e, *snapshot[i], 0, snapshot[i]->rows());
    }
    e->sealed_marks.resize(e->sealed_large_prints.size(), 0);
    e->sealed_chunks = std::move(snapshot);
    out.push_back({ticker, e});
  }
  cache.last_read = std::move(seen);
  return out;
}

void pulse_entry_implied_price(PulseTickerEntry& e, const tape::TickerTape& ticker,
                               int64_t tape_day) {
  if (e.implied_for && *e.implied_for == e.change_counter) return;
  e.implied_for = e.change_counter;
  e.has_implied_price = false;
  auto lock = tape::lock_ticker(ticker);
  if (auto price = pulse_implied_price(ticker.data, tape_day)) {
    e.has_implied_price = true;
    e.implied_price = *price;
  }
}

}  // namespace kova::pulse
