#include "core/tape/tape_scan.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <shared_mutex>

#include <fmt/format.h>

#include "core/time/date_text.h"
#include "core/time/int_math.h"
#include "core/time/market_calendar.h"
#include "platform/clock.h"

namespace kova::tape {

namespace {

struct ChainOiTable {
  std::shared_mutex lock;
  std::atomic<uint64_t> revision{0};
  std::unordered_map<std::string, uint32_t, TextHash, std::equal_to<>> entries;
};
ChainOiTable& chain_oi_table() {
  static ChainOiTable t;
  return t;
}

struct FirstSeenMap {
  std::mutex lock;
  std::optional<int64_t> day;
  std::unordered_map<std::string, int64_t> seen;
};
FirstSeenMap& first_seen_map() {
  static FirstSeenMap m;
  return m;
}

inline constexpr int64_t kOpenOffsetUs = 34'200'000'000;  // 09:30 after the epoch
inline constexpr size_t kFirstSeenCap = 50'000;
inline constexpr size_t kScanExpiryTexts = 12;

struct OpenRun {
  uint64_t first = 0;
  uint64_t last = 0;
  uint64_t premium = 0;
  uint32_t length = 0;
  uint8_t side = kNoSide;
  bool condition95 = false;
  std::vector<uint8_t> exchanges;  // distinct codes
};

struct ContractTally {
  uint32_t index = 0;
  uint64_t key = 0;
  std::array<uint64_t, 3> premium{};
  std::array<uint64_t, 3> last_minute{};
  std::array<uint32_t, 3> contracts{};
  uint32_t prints = 0;
  uint64_t newest = 0;
  uint32_t sweeps = 0;
  uint64_t sweep_premium = 0;
  uint64_t largest_sweep = 0;
  uint8_t largest_side = kNoSide;
  OpenRun run;
  ContractStats record;
};

void close_scan_run(ContractTally& t) {
  OpenRun& r = t.run;
  if (r.side == kNoSide) return;
  const bool counts = r.side != 2 && (r.condition95 || (r.length >= 2 && r.exchanges.size() >= 2));
  if (counts) {
    ++t.sweeps;
    t.sweep_premium += r.premium;
    if (r.premium > t.largest_sweep) {
      t.largest_sweep = r.premium;
      t.largest_side = r.side;
    }
  }
  r.side = kNoSide;
  r.premium = 0;
  r.length = 0;
  r.condition95 = false;
  r.exchanges.clear();  // keeps its buffer
}

void tally_scan_row(ContractTally& t, const OptionPrint& p, uint64_t last_minute_mark) {
  const uint8_t side = p.side <= 1 ? p.side : 2;
  const uint64_t premium = p.premium > 0 ? static_cast<uint64_t>(p.premium) : 0;
  t.premium[side] += premium;
  if (p.time_us >= last_minute_mark) t.last_minute[side] += premium;
  t.contracts[side] = add_saturating(t.contracts[side], p.size);
  t.prints = add_saturating(t.prints, 1);
  t.newest = std::max(t.newest, p.time_us);
  OpenRun& r = t.run;
  const bool extends = r.side != kNoSide && r.side == side &&
                       (p.time_us < r.last ? 0 : p.time_us - r.last) <= kSweepGapUs;
  if (!extends) {
    close_scan_run(t);
    r.side = side;
    r.first = p.time_us;
  }
  r.last = p.time_us;
  r.premium += premium;
  ++r.length;
  if (p.trade_condition == 95) r.condition95 = true;
  if (p.trade_exchange != 255 &&
      std::find(r.exchanges.begin(), r.exchanges.end(), p.trade_exchange) == r.exchanges.end())
    r.exchanges.push_back(p.trade_exchange);
}

double usd(uint64_t cents) { return static_cast<double>(cents) / 100.0; }

}  // namespace

void replace_chain_open_interest(std::unordered_map<std::string, uint32_t> table) {
  auto& t = chain_oi_table();
  std::unique_lock lock(t.lock);
  t.entries.clear();
  for (auto& [k, v] : table) t.entries.emplace(k, v);
  t.revision.fetch_add(1);
}

uint64_t chain_oi_revision() { return chain_oi_table().revision.load(); }

std::optional<uint32_t> chain_oi_lookup(std::string_view symbol) {
  auto& t = chain_oi_table();
  std::shared_lock lock(t.lock);
  auto it = t.entries.find(symbol);
  if (it == t.entries.end()) return std::nullopt;
  return it->second;
}

size_t chain_oi_size() {
  auto& t = chain_oi_table();
  std::shared_lock lock(t.lock);
  return t.entries.size();
}

void reset_contract_first_seen() {
  auto& m = first_seen_map();
  std::lock_guard lock(m.lock);
  m.seen.clear();
  m.day.reset();
}

std::string scan_contract_symbol(std::string_view root, uint64_t key, bool pad) {
  const CivilDate d = civil_from_days(contract_expiry(key));
  std::string out(root);
  if (pad && out.size() < 6) out.resize(6, ' ');
  fmt::format_to(std::back_inserter(out), "{:02}{:02}{:02}{}{:08}",
                 static_cast<int>(((d.year % 100) + 100) % 100), d.month, d.day,
                 contract_is_put(key) ? 'P' : 'C', contract_strike(key));
  return out;
}

ScanResult tape_scan_prints(const TapeStore& store, std::string_view ticker,
                            const local::CoreArgs& args) {
  return tape_scan_prints_at(store, ticker, args, system_clock().wall_ms());
}

ScanResult tape_scan_prints_at(const TapeStore& store, std::string_view ticker,
                               const local::CoreArgs& args, int64_t now_ms) {
  ScanResult out;
  out.generated_at = now_ms;
  const int64_t epoch = store.epoch_us.load();
  const int64_t newest_us = store.newest_us.load();
  const uint64_t now = static_cast<uint64_t>(std::max<int64_t>(newest_us - epoch, 0));
  const uint64_t window = now + 1 > kScanWindowUs ? now + 1 - kScanWindowUs : 0;
  const uint64_t last_minute = now + 1 > kScanLastMinuteUs ? now + 1 - kScanLastMinuteUs : 0;

  // Arguments.
  const double min_usd = local::float_arg_or_zero(args, "min");
  const auto side_arg = args.get("side");
  const int side_filter = side_arg == "bought" ? 0 : side_arg == "sold" ? 1 : -1;
  const auto type_arg = args.get("type");
  const int type_filter = type_arg == "call" ? 0 : type_arg == "put" ? 1 : -1;
  std::optional<int64_t> exp_filter;
  if (auto e = args.get("exp")) exp_filter = parse_date_epoch_day(*e);
  const bool by_first_sight = args.get("sort") == "new";

  std::vector<SharedTicker> tickers;
  std::optional<HeldSpan> named_span;
  if (!ticker.empty()) {
    if (auto t = tape_ticker_entry(store, ticker)) tickers.push_back(std::move(t));
  } else {
    tickers = tape_all_tickers(store);
  }

  uint64_t largest_held = 0;
  std::vector<std::pair<std::shared_ptr<const std::string>, ContractTally>> tallies;
  tallies.reserve(1024);
  for (const auto& t : tickers) {
    ChunkRange rows;
    {
      auto lock = lock_ticker(*t);
      const TickerData& d = t->data;
      const bool printed = d.print_count > 0 || d.stored_prints > 0;
      if (!ticker.empty()) named_span = HeldSpan{d.newest_us, d.trimmed_before_us, uint8_t(printed ? 1 : 0)};
      if (!printed || d.newest_us < window) continue;
      rows = chunk_rows_between(d, window, UINT64_MAX);
    }
    largest_held = std::max(largest_held, rows.trimmed_before_us);
    // Tally position by contract index (UINT32_MAX: none yet).
    std::vector<uint32_t> by_index(rows.contract_keys ? rows.contract_keys->size() : 0, UINT32_MAX);
    std::vector<ContractTally> mine;
    for (const auto& chunk : rows.chunks) {
      for (size_t r = first_row_at_or_after(*chunk, window); r < chunk->rows(); ++r) {
        const uint64_t time = row_time_us(*chunk, r);
        if (time > now) continue;
        const OptionPrint p = decode_row(*chunk, r);
        if (p.contract_index >= by_index.size()) by_index.resize(p.contract_index + 1, UINT32_MAX);
        uint32_t& at = by_index[p.contract_index];
        if (at == UINT32_MAX) {
          at = static_cast<uint32_t>(mine.size());
          ContractTally fresh;
          fresh.index = p.contract_index;
          if (rows.contract_keys && p.contract_index < rows.contract_keys->size())
            fresh.key = (*rows.contract_keys)[p.contract_index];
          mine.push_back(std::move(fresh));
        }
        tally_scan_row(mine[at], p, last_minute);
      }
    }
    if (mine.empty()) continue;
    {
      auto lock = lock_ticker(*t);
      for (auto& tally : mine)
        if (tally.index < t->data.contract_stats.size())
          tally.record = t->data.contract_stats[tally.index];
    }
    for (auto& tally : mine) {
      close_scan_run(tally);
      tallies.emplace_back(t->name, std::move(tally));
    }
  }
  out.contracts_in_stretch = tallies.size();

  // Coverage of the window.
  std::optional<HeldSpan> span;
  if (!ticker.empty())
    span = named_span.value_or(HeldSpan{});
  else if (largest_held > 0)
    span = HeldSpan{now, largest_held, 1};
  out.coverage = tape_window_coverage(store, ticker, window, now + 1, span, true);

  // Minutes the day has been counted.
  int64_t counted_since = kOpenOffsetUs;
  {
    std::lock_guard lock(store.status_lock);
    const TapeCoverage all =
        coverage_from_log(store.status, "", epoch, epoch + static_cast<int64_t>(now), newest_us);
    if (all.since) {
      int64_t s = *all.since > INT64_MAX / 1000 ? INT64_MAX : *all.since < INT64_MIN / 1000 ? INT64_MIN : *all.since * 1000;
      s = s - epoch;
      counted_since = std::min<int64_t>(std::max<int64_t>(s, kOpenOffsetUs), int64_t(kOffsetCap));
    }
  }
  const double elapsed_min =
      static_cast<double>(std::max<int64_t>(static_cast<int64_t>(now) - counted_since, 0) / 60'000'000);

  std::vector<ScanRow> kept;
  for (auto& [name, t] : tallies) {
    const uint8_t right = contract_is_put(t.key) ? 1 : 0;
    if (type_filter >= 0 && type_filter != right) continue;
    ScanRow row;
    row.right = right;
    row.expiry_day = contract_expiry(t.key);
    row.strike = contract_strike(t.key) / 1000.0;
    if (t.record.largest_oi != 0) {
      row.open_interest = t.record.largest_oi;
      row.oi_source = 1;
    }
    row.has_open_interest = row.oi_source != 2;
    const uint64_t window_cents = t.premium[0] + t.premium[1] + t.premium[2];
    row.premium_window_usd = usd(window_cents);
    row.premium_last_min_usd = usd(t.last_minute[0] + t.last_minute[1] + t.last_minute[2]);
    row.bought_window_usd = usd(t.premium[0]);
    row.sold_window_usd = usd(t.premium[1]);
    row.contracts_window = uint64_t{t.contracts[0]} + t.contracts[1] + t.contracts[2];
    int64_t day_cents = 0;
    uint64_t day_contracts = 0;
    for (int s = 0; s < 3; ++s) {
      day_cents += std::max<int64_t>(t.record.premium_by_side[s], 0);
      day_contracts += t.record.size_by_side[s];
    }
    row.day_premium_usd = std::max(static_cast<double>(day_cents) / 100.0, row.premium_window_usd);
    row.day_volume = std::max(day_contracts, row.contracts_window);
    row.vol_oi = row.open_interest == 0 ? std::numeric_limits<double>::infinity()
                                        : static_cast<double>(row.day_volume) / row.open_interest;
    const double minutes = std::max(elapsed_min, 10.0);
    row.burst = row.premium_last_min_usd / std::max(row.day_premium_usd / minutes, 1.0);
    row.relvol = static_cast<double>(row.contracts_window) /
                 std::max(5.0 * static_cast<double>(row.day_volume) / minutes, 1.0);
    row.sweeps = t.sweeps;
    row.sweep_premium_usd = usd(t.sweep_premium);
    row.sweep_side = t.largest_side;
    row.last_print = tape_ms_from_offset(epoch, t.newest);
    const double bought = row.bought_window_usd, sold = row.sold_window_usd;
    row.flags.vol_oi = row.has_open_interest && row.day_volume >= 100 && row.vol_oi >= 1.0;
    row.flags.burst = row.burst >= 3.0 && row.premium_last_min_usd >= 25'000 && elapsed_min >= 10;
    row.flags.sweep = row.sweeps >= 1 && row.sweep_premium_usd >= 25'000;
    row.flags.imbalance =
        bought + sold >= 50'000 && std::max(bought, sold) / (bought + sold) >= 0.8;
    row.flags.relvol = row.contracts_window >= 50 && elapsed_min >= 10 && row.relvol >= 3.0;
    if (row.premium_window_usd < min_usd) continue;
    if (side_filter == 0 && !(bought > sold)) continue;
    if (side_filter == 1 && !(sold > bought)) continue;
    // The chain table can only raise the volume-over-interest flag when the
    // day volume reaches 100: below that a row without another flag is out
    // before any text is made.
    if (!row.flags.any() && row.day_volume < 100) continue;
    const auto chain = chain_oi_lookup(scan_contract_symbol(*name, t.key, false));
    if (chain && *chain != 0) {
      row.open_interest = *chain;
      row.oi_source = 0;
      row.has_open_interest = true;
      row.vol_oi = static_cast<double>(row.day_volume) / row.open_interest;
      row.flags.vol_oi = row.day_volume >= 100 && row.vol_oi >= 1.0;
    }
    if (!row.flags.any()) continue;
    row.ticker = name;
    row.expiry_text = day_text(row.expiry_day);
    row.contract_symbol = scan_contract_symbol(*name, t.key, true);
    kept.push_back(std::move(row));
  }
  out.qualified = kept.size();
  {
    // Sorted through an index: rows are large.
    std::vector<uint32_t> order(kept.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
    std::sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
      const ScanRow& a = kept[x];
      const ScanRow& b = kept[y];
      if (a.premium_window_usd != b.premium_window_usd) return a.premium_window_usd > b.premium_window_usd;
      return a.contract_symbol < b.contract_symbol;
    });
    std::vector<ScanRow> sorted;
    sorted.reserve(kept.size());
    for (uint32_t i : order) sorted.push_back(std::move(kept[i]));
    kept = std::move(sorted);
  }

  // The expiry text is a function of the day: order and de-duplicate days.
  std::vector<int64_t> expiry_days;
  for (const auto& r : kept) expiry_days.push_back(r.expiry_day);
  std::sort(expiry_days.begin(), expiry_days.end());
  expiry_days.erase(std::unique(expiry_days.begin(), expiry_days.end()), expiry_days.end());
  for (size_t i = 0; i < expiry_days.size() && i < kScanExpiryTexts; ++i)
    out.expiries.push_back(day_text(expiry_days[i]));

  if (exp_filter)
    std::erase_if(kept, [&](const ScanRow& r) { return r.expiry_day != *exp_filter; });

  std::vector<int64_t> seen(kept.size());
  {
    auto& m = first_seen_map();
    std::lock_guard lock(m.lock);
    const int64_t day = store.day.load();
    const std::optional<int64_t> store_day = day == kNoDay ? std::nullopt : std::optional(day);
    if (m.day != store_day || !m.day) {
      if (m.day != store_day) m.seen.clear();
      m.day = store_day;
    }
    if (m.seen.size() > kFirstSeenCap) m.seen.clear();
    for (size_t i = 0; i < kept.size(); ++i)
      seen[i] = m.seen.try_emplace(kept[i].contract_symbol, now_ms).first->second;
  }
  if (by_first_sight) {
    std::vector<size_t> order(kept.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      if (seen[a] != seen[b]) return seen[a] > seen[b];
      return kept[a].premium_window_usd > kept[b].premium_window_usd;
    });
    std::vector<ScanRow> rows;
    std::vector<int64_t> sights;
    for (size_t i : order) {
      rows.push_back(std::move(kept[i]));
      sights.push_back(seen[i]);
    }
    kept = std::move(rows);
    seen = std::move(sights);
  }
  if (kept.size() > kScanMaxRows) {
    kept.resize(kScanMaxRows);
    seen.resize(kScanMaxRows);
  }
  for (const auto& r : kept) out.chain_oi_rows += r.oi_source == 0 ? 1 : 0;
  out.rows = std::move(kept);
  out.first_seen = std::move(seen);
  {
    auto& t = chain_oi_table();
    std::shared_lock lock(t.lock);
    out.chain_oi_loaded = !t.entries.empty();
  }
  if (store.day.load() != kNoDay) out.as_of = time_math::floor_div(newest_us, 1000);
  return out;
}

}  // namespace kova::tape
