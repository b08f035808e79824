#include "core/tapeq/rule_hits.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>
#include <mutex>

#include "core/base/hash.h"
#include "core/tape/tape_coverage.h"
#include "core/tape/tape_scan.h"
#include "core/tapeq/print_record.h"
#include "core/tapeq/totals.h"
#include "core/text/number_text.h"
#include "core/time/market_calendar.h"
#include "platform/clock.h"

namespace kova::tapeq {

namespace {

// One chunk's columns, every ticker's chunks one after another in a dense
// table: the merge touches it on every print, so it stays in the cache where
// the chunks themselves would not.
struct RuleTestColumns {
  const uint64_t* words = nullptr;
  const uint32_t* sequence = nullptr;
  const uint32_t* contract_index = nullptr;
  const uint32_t* size = nullptr;
  const uint32_t* price = nullptr;
  const tape::TapeChunk* chunk = nullptr;
  const uint64_t* keys = nullptr;  // the ticker's contract keys
  uint32_t key_count = 0;
  uint32_t rows = 0;
  uint32_t ticker = 0;
  uint32_t end = 0;  // one past the ticker's last chunk in the table
};

// The merge of the tickers' rows in time order: a tree of losers over one
// leaf per ticker. A leaf's key packs its head row's time key, trade
// sequence and ticker (one leaf per ticker, so no two keys tie), and taking
// the smallest replays one path from a leaf to the root: one comparison a
// level, against keys that sit together in a small array.
class RuleTestMerge {
 public:
  using Key = unsigned __int128;
  static constexpr Key kDone = ~Key{0};

  explicit RuleTestMerge(const std::vector<RuleTestColumns>& columns) : columns_(columns) {}

  // Adds a ticker whose head is (part, row) of the column table, a row it
  // holds; before start().
  void add(uint32_t part, uint32_t row) {
    part_.push_back(part);
    row_.push_back(row);
  }

  void start() {
    leaves_ = 1;
    while (leaves_ < part_.size()) leaves_ *= 2;
    keys_.assign(leaves_, kDone);
    for (uint32_t i = 0; i < part_.size(); ++i) keys_[i] = key_at(part_[i], row_[i]);
    // The winner of each subtree, bottom up; each node keeps the loser.
    std::vector<uint32_t> won(2 * leaves_);
    for (uint32_t i = 0; i < leaves_; ++i) won[leaves_ + i] = i;
    losers_.assign(leaves_, 0);
    for (size_t n = leaves_ - 1; n >= 1; --n) {
      const uint32_t a = won[2 * n], b = won[2 * n + 1];
      const bool b_first = keys_[b] < keys_[a];
      won[n] = b_first ? b : a;
      losers_[n] = b_first ? a : b;
    }
    losers_[0] = won[1];
  }

  bool done() const { return keys_[losers_[0]] == kDone; }
  const RuleTestColumns& top_columns() const { return columns_[part_[losers_[0]]]; }
  uint32_t top_row() const { return row_[losers_[0]]; }

  // Moves the smallest leaf on to its ticker's next row.
  void advance() {
    const uint32_t leaf = losers_[0];
    uint32_t part = part_[leaf];
    uint32_t row = row_[leaf] + 1;
    Key key = kDone;
    const uint32_t end = columns_[part].end;
    while (part < end) {
      if (row < columns_[part].rows) {
        key = key_at(part, row);
        break;
      }
      ++part;
      row = 0;
    }
    part_[leaf] = part;
    row_[leaf] = row;
    keys_[leaf] = key;
    // The later rows of the ticker are asked for ahead: 500 streams are
    // more than the processor follows by itself.
    if (key != kDone) {
      const RuleTestColumns& c = columns_[part];
      __builtin_prefetch(c.words + row + 16);
      __builtin_prefetch(c.sequence + row + 32);
    }
    uint32_t winner = leaf;
    for (size_t n = (leaf + leaves_) / 2; n >= 1; n /= 2) {
      const uint32_t other = losers_[n];
      const Key other_key = keys_[other];
      const bool other_first = other_key < key;
      losers_[n] = other_first ? winner : other;
      winner = other_first ? other : winner;
      key = other_first ? other_key : key;
    }
    losers_[0] = winner;
  }

 private:
  Key key_at(uint32_t part, uint32_t row) const {
    const RuleTestColumns& c = columns_[part];
    return (Key{c.words[row] >> 19} << 64) | (Key{c.sequence[row]} << 32) | c.ticker;
  }

  const std::vector<RuleTestColumns>& columns_;
  std::vector<uint32_t> part_, row_;  // each leaf's head
  std::vector<Key> keys_;             // kDone: the leaf has no rows left
  std::vector<uint32_t> losers_;      // [0]: the smallest leaf
  size_t leaves_ = 1;
};

// Contract symbols as scan_contract_symbol writes them padded (root to six
// places, "yymmdd", "C" or "P", the strike in thousandths to eight digits),
// written straight into `out`: a table of made symbols per ticker and
// contract costs a cache miss a print.
struct RuleTestSymbolWriter {
  struct Day {
    uint32_t day = UINT32_MAX;
    char text[6];
  };
  Day days[16];

  // Made in a buffer and assigned once: character-wise appends cost more
  // than the rest of the symbol.
  void write(std::string& out, std::string_view padded_root, uint64_t key) {
    char buf[64];
    const size_t root = std::min(padded_root.size(), sizeof buf - 17);
    size_t n = root;
    std::memcpy(buf, padded_root.data(), root);
    const uint32_t expiry = tape::contract_expiry(key);
    Day& d = days[expiry & 15];
    if (d.day != expiry) {
      const CivilDate c = civil_from_days(expiry);
      const int yy = static_cast<int>(((c.year % 100) + 100) % 100);
      const int parts[3] = {yy, c.month, c.day};
      for (int i = 0; i < 3; ++i) {
        d.text[2 * i] = static_cast<char>('0' + parts[i] / 10);
        d.text[2 * i + 1] = static_cast<char>('0' + parts[i] % 10);
      }
      d.day = expiry;
    }
    std::memcpy(buf + n, d.text, 6);
    n += 6;
    buf[n++] = tape::contract_is_put(key) ? 'P' : 'C';
    char digits[10];
    uint32_t v = tape::contract_strike(key);
    int k = 0;
    do {
      digits[k++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    for (int i = k; i < 8; ++i) buf[n++] = '0';
    while (k > 0) buf[n++] = digits[--k];
    if (root == padded_root.size()) {
      out.assign(buf, n);
    } else {
      out.assign(padded_root);
      out.append(buf + root, n - root);
    }
  }
};

uint64_t rule_test_name_hash(std::string_view name) {
  uint64_t h = 0xCBF29CE484222325ULL;
  for (unsigned char c : name) h = (h ^ c) * 0x100000001B3ULL;
  return h;
}

// The newest whole minutes holding at most the print budget: their first
// offset (0: the whole day).
uint64_t all_tickers_window_start(const tape::TapeStore& store) {
  const uint64_t newest = tape_now_offset(store);
  size_t m = std::min<uint64_t>(newest / kMinuteUs, tape::kMinuteCounts - 1);
  uint64_t total = 0;
  for (;; --m) {
    total += store.minute_counts[m].load(std::memory_order_relaxed);
    if (total > kRuleTestPrintBudget)
      return std::min<uint64_t>(m * kMinuteUs, tape::kOffsetCap - kMinuteUs) + kMinuteUs;
    if (m == 0) return 0;
  }
}

std::string join_note_parts(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? std::string(sep) : std::string()) + parts[i];
  return out;
}

void fill_rule_test_note(const tape::TapeCoverage& cov, RuleTapeTest& out) {
  if (!cov.since) {
    out.note_en = "This tape was not being received.";
    out.note_ar = "لم يكن هذا الشريط يُستقبل.";
    return;
  }
  if (cov.complete) {
    out.note_en = "The tape held for it is complete.";
    out.note_ar = "الشريط المحفوظ له كامل.";
    return;
  }
  std::vector<std::string> en, ar;
  if (cov.floor_usd) {
    const std::string money = format_money_compact(*cov.floor_usd);
    en.push_back("part of it only has prints of " + money + " or more");
    ar.push_back("جزء منه يضم الصفقات من " + money + " فأكثر فقط");
  }
  if (cov.missed > 0) {
    const std::string n = format_int_grouped(static_cast<double>(cov.missed));
    en.push_back(n + " prints are known to be missing");
    ar.push_back(n + " صفقة معروف أنها ناقصة");
  }
  if (cov.skipped > 0) {
    const std::string n = format_int_grouped(static_cast<double>(cov.skipped));
    en.push_back("the server left out " + n + " prints while the feed was busy");
    ar.push_back("لم يرسل الخادم " + n + " صفقة أثناء ازدحام البث");
  }
  uint64_t stretches = 0;
  for (const tape::CoverageGap& g : cov.gaps)
    if (g.kind == 0 || g.kind == 4 || (g.kind == 1 && g.a == 0)) ++stretches;
  if (stretches > 0) {
    const std::string n = format_int_grouped(static_cast<double>(stretches));
    en.push_back(n + " stretch(es) of it were not received or are no longer held");
    ar.push_back(n + " فترة منه لم تُستقبل أو لم تعد محفوظة");
  }
  if (en.empty()) {
    en.push_back("it is not complete");
    ar.push_back("غير كامل");
  }
  out.note_en = "The tape held for it is not complete: " + join_note_parts(en, "; ") + ".";
  out.note_ar = "الشريط المحفوظ له غير كامل: " + join_note_parts(ar, "؛ ") + ".";
}

struct RuleTestCache {
  std::mutex lock;
  std::string key;
  uint64_t floor_bits = 0;
  int64_t made_ms = 0;
  std::shared_ptr<const RuleTapeTest> result;
};

RuleTestCache& rule_test_cache() {
  static RuleTestCache cache;
  return cache;
}

}  // namespace

RuleTapeTest run_rule_on_tape(const tape::TapeStore& store, const alerts::Rule& rule, double floor) {
  RuleTapeTest out;
  const int64_t epoch_us = store.epoch_us.load();
  const int64_t epoch_ms = epoch_us >= 0 ? epoch_us / 1000 : -((-epoch_us + 999) / 1000);
  const bool all = rule.scope.tickers.empty();
  const uint64_t start_offset = all ? all_tickers_window_start(store) : 0;
  const int64_t window_start_ms = tape::tape_ms_from_offset(epoch_us, start_offset);
  const uint64_t from = tape::tape_offset_from_ms(epoch_us, window_start_ms);

  std::vector<tape::SharedTicker> tickers;
  if (all) {
    tickers = tape::tape_all_tickers(store);
  } else {
    for (const std::string& t : rule.scope.tickers)
      if (auto entry = tape::tape_ticker_entry(store, t)) tickers.push_back(std::move(entry));
  }
  const std::vector<tape::TickerRowsView> views = tape::tickers_with_rows_since(tickers, from);

  std::vector<RuleTestColumns> columns;
  for (size_t i = 0; i < views.size(); ++i) {
    const tape::ChunkRange& rows = views[i].rows;
    const size_t first = columns.size();
    for (const tape::SharedChunk& chunk : rows.chunks) {
      RuleTestColumns c;
      c.words = chunk->words.data();
      c.sequence = chunk->trade_sequence.data();
      c.contract_index = chunk->contract_index.data();
      c.size = chunk->size.data();
      c.price = chunk->price.data();
      c.chunk = chunk.get();
      if (rows.contract_keys) {
        c.keys = rows.contract_keys->data();
        c.key_count = static_cast<uint32_t>(std::min<size_t>(rows.contract_keys->size(), UINT32_MAX));
      }
      c.rows = static_cast<uint32_t>(chunk->rows());
      c.ticker = static_cast<uint32_t>(i);
      columns.push_back(c);
    }
    for (size_t c = first; c < columns.size(); ++c) columns[c].end = static_cast<uint32_t>(columns.size());
  }

  RuleTestMerge merge(columns);
  uint64_t held_from = 0;
  size_t part = 0;
  for (size_t i = 0; i < views.size(); ++i) {
    const tape::ChunkRange& rows = views[i].rows;
    held_from = std::max(held_from, rows.trimmed_before_us);
    for (size_t c = 0; c < rows.chunks.size(); ++c) {
      const size_t r = tape::first_row_at_or_after(*rows.chunks[c], from);
      if (r < rows.chunks[c]->rows()) {
        merge.add(static_cast<uint32_t>(part + c), static_cast<uint32_t>(r));
        break;
      }
    }
    part += rows.chunks.size();
  }
  merge.start();

  alerts::RuleTestDetector detector = alerts::new_rule_detector(rule, floor);
  uint64_t held_rows = 0;
  for (const RuleTestColumns& c : columns) held_rows += c.rows;
  alerts::detector_reserve(detector, held_rows);
  // Names and padded roots side by side in dense arrays: the shared names
  // lie scattered in memory.
  std::vector<std::string> names(views.size());
  for (size_t i = 0; i < views.size(); ++i) names[i] = *views[i].name;
  std::vector<std::string> padded_roots(views.size());
  for (size_t i = 0; i < views.size(); ++i) {
    padded_roots[i] = *views[i].name;
    if (padded_roots[i].size() < 6) padded_roots[i].resize(6, ' ');
  }
  RuleTestSymbolWriter symbols;
  std::vector<uint64_t> name_hashes(views.size());
  for (size_t i = 0; i < views.size(); ++i) name_hashes[i] = rule_test_name_hash(*views[i].name);
  // The merge hands out blocks of rows; each block's contract keys are asked
  // for before its prints are made, and the detector takes the block whole,
  // so the cache misses of a block overlap instead of coming one by one.
  struct MergedRow {
    const RuleTestColumns* columns;
    uint32_t row;
  };
  constexpr size_t kBlock = 256;
  std::vector<MergedRow> merged(kBlock);
  std::vector<alerts::AlertPrint> block(kBlock);
  // New York's day changes only on whole minutes: it is worked out once a minute.
  int64_t day_minute = INT64_MIN;
  int64_t ny_day = 0;
  while (!merge.done()) {
    size_t n = 0;
    for (; n < kBlock && !merge.done(); ++n) {
      const RuleTestColumns& c = merge.top_columns();
      const uint32_t row = merge.top_row();
      merged[n] = MergedRow{&c, row};
      // The columns' lines of this row are read when the block's prints are
      // made.
      __builtin_prefetch(c.contract_index + row);
      __builtin_prefetch(c.size + row);
      __builtin_prefetch(c.price + row);
      merge.advance();
    }
    for (size_t i = 0; i < n; ++i) {
      const MergedRow& m = merged[i];
      const uint32_t contract_index = m.columns->contract_index[m.row];
      if (contract_index < m.columns->key_count) __builtin_prefetch(m.columns->keys + contract_index);
    }
    for (size_t i = 0; i < n; ++i) {
      const MergedRow& m = merged[i];
      const RuleTestColumns& c = *m.columns;
      const size_t r = m.row;
      alerts::AlertPrint& p = block[i];
      const uint64_t word = c.words[r];
      const uint64_t time_us = word >> 27;
      const uint32_t contract_index = c.contract_index[r];
      const uint64_t side_bits = (word >> 8) & 3;
      const uint8_t side = side_bits == 0 ? 0 : side_bits == 1 ? 1 : 2;
      const uint32_t size = c.size[r];
      const uint64_t key = contract_index < c.key_count ? c.keys[contract_index] : 0;
      p.ticker.assign(names[c.ticker]);
      symbols.write(p.contract, padded_roots[c.ticker], key);
      p.time_ms = tape::tape_ms_from_offset(epoch_us, time_us);
      p.expiry = tape::contract_expiry(key);
      const int64_t minute = p.time_ms / 60'000 - (p.time_ms % 60'000 < 0 ? 1 : 0);
      if (minute != day_minute) {
        day_minute = minute;
        ny_day = ny_day_from_ms(p.time_ms);
      }
      p.dte = static_cast<int32_t>(std::clamp<int64_t>(*p.expiry - ny_day, 0, 100'000));
      p.strike = tape::contract_strike(key) / 1000.0;
      p.put = tape::contract_is_put(key);
      p.side = side;
      p.size = size;
      p.premium_cents = tape::row_premium_of(*c.chunk, r, word, size, c.price[r]);
      p.price = c.price[r] / 10'000.0;
      p.fingerprint = mix64(name_hashes[c.ticker] ^ mix64(key) ^
                                    mix64(time_us * 4 + side) ^ (uint64_t{size} << 1));
      if (!out.first_print_ms) out.first_print_ms = p.time_ms;
      out.last_print_ms = p.time_ms;
    }
    alerts::detector_feed_prints(detector, std::span<const alerts::AlertPrint>(block.data(), n));
  }
  out.summary = alerts::take_detector_summary(std::move(detector));

  const uint64_t newest = tape_now_offset(store);
  std::optional<tape::HeldSpan> span;
  if (held_from > 0) span = tape::HeldSpan{newest, held_from, 1};
  const std::string_view cover_ticker = rule.scope.tickers.size() == 1 ? std::string_view(rule.scope.tickers[0]) : "";
  const tape::TapeCoverage cov = tape::tape_window_coverage(store, cover_ticker, from, newest + 1, span, true);
  out.since_ms = std::max(cov.since.value_or(window_start_ms), out.first_print_ms.value_or(INT64_MIN));
  fill_rule_test_note(cov, out);
  out.started_late = all && epoch_ms < out.since_ms;
  return out;
}

std::shared_ptr<const RuleTapeTest> rule_hits_on_tape(const tape::TapeStore& store, std::string_view key,
                                                      const alerts::Rule& rule, double floor, Clock& clock) {
  RuleTestCache& cache = rule_test_cache();
  const uint64_t bits = std::bit_cast<uint64_t>(floor);
  {
    std::lock_guard lock(cache.lock);
    const int64_t now = clock.monotonic_ms();
    if (cache.result && cache.key == key && cache.floor_bits == bits &&
        (now - cache.made_ms < kRuleTestReuseMs || cache.made_ms > now))
      return cache.result;
  }
  auto result = std::make_shared<const RuleTapeTest>(run_rule_on_tape(store, rule, floor));
  std::lock_guard lock(cache.lock);
  cache.key = std::string(key);
  cache.floor_bits = bits;
  cache.made_ms = clock.monotonic_ms();
  cache.result = result;
  return result;
}

}  // namespace kova::tapeq
