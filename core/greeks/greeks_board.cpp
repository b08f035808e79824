#include "core/greeks/greeks_board.h"

#include <algorithm>
#include <cmath>

#include "core/base/hash.h"
#include "core/chain/chain_status.h"
#include "core/greeks/option_pricing.h"
#include "core/text/bilingual.h"
#include "core/ticker/canonical_ticker.h"
#include "core/time/date_text.h"
#include "core/time/market_calendar.h"
#include "platform/clock.h"

namespace kova {

namespace {

struct BoardText {
  const char* en;
  const char* ar;
};
constexpr BoardText kNoChain{"the option chain has not arrived yet", "لم تصل سلسلة العقود بعد"};
constexpr BoardText kNoTape{"the tape is not being read yet", "الشريط غير مقروء بعد"};
constexpr BoardText kNoReference{"no reference level on the replayed tape yet", "لا مستوى مرجعي في الشريط المُعاد بعد"};
constexpr BoardText kNoPrice{"no live price for this symbol now", "لا سعر مباشر لهذا الرمز الآن"};
constexpr BoardText kNoOpen{"no contract of the chain is still open", "لا عقود سارية في السلسلة"};
constexpr BoardText kReferenceNote{"this device's reference level: a model from option prices, not a quote",
                                   "المستوى المرجعي على هذا الجهاز: نموذج من أسعار الخيارات، وليس سعراً"};

constexpr int64_t kSightingWindowNs = 60'000'000'000;
constexpr int64_t kHistoryWindowMs = 900'000;
constexpr size_t kHistoryMax = 4000;

const char* board_text(const BoardText& t, bool arabic) { return arabic ? t.ar : t.en; }

int64_t board_floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Clears what was learnt in the other pricing mode.
void reset_learnt_inputs(ChainEntry& entry) {
  for (auto& [key, c] : entry.contracts) {
    c.live_iv_kind = 2;
    c.tape_volume = 0;
  }
  entry.price_history.clear();
  entry.scan_from_ms.reset();
  entry.strike_gex.clear();
}

void update_price_history(GreeksBoardContext& ctx, ChainEntry& entry, const BoardTape& tape,
                          const std::vector<std::string>& tickers, const std::string& symbol, bool tape_priced,
                          int64_t clock_ms, double price) {
  auto& history = entry.price_history;
  if (history.empty()) {
    std::vector<PriceSample> seed;
    if (!tape_priced && ctx.sources.market_price_get) {
      for (const auto& s : ctx.sources.market_price_get(symbol)) {
        if (std::isfinite(s.price) && s.time_ms >= clock_ms - kHistoryWindowMs) seed.push_back(s);
      }
    }
    if (seed.empty()) {
      for (const auto& ticker : tickers) {
        const auto ref = tape.reference_level(ticker, clock_ms - kHistoryWindowMs, clock_ms + 1);
        seed.insert(seed.end(), ref.series.begin(), ref.series.end());
      }
      std::stable_sort(seed.begin(), seed.end(),
                       [](const PriceSample& a, const PriceSample& b) { return a.time_ms < b.time_ms; });
    }
    history.assign(seed.begin(), seed.end());
  }
  if (history.empty() || history.back().time_ms < clock_ms) history.push_back({clock_ms, price});
  while (!history.empty() && (history.size() > kHistoryMax || history.front().time_ms < clock_ms - kHistoryWindowMs)) {
    history.pop_front();
  }
}

void scan_prints(ChainEntry& entry, const BoardTape& tape, const std::vector<std::string>& tickers, int64_t clock_ms,
                 double price) {
  const int64_t from = entry.scan_from_ms.value_or(clock_ms - kHistoryWindowMs);
  int64_t cursor = from;
  std::unordered_map<uint64_t, BoardTape::Print> latest;
  for (const auto& ticker : tickers) {
    for (const auto& print : tape.prints_since(ticker, from)) {
      cursor = std::max(cursor, print.t_ms);
      if (print.t_ms > clock_ms + 5000 || !print.key || !entry.contracts.contains(*print.key)) continue;
      auto [it, inserted] = latest.try_emplace(*print.key, print);
      if (!inserted && print.t_ms >= it->second.t_ms) it->second = print;
    }
  }
  entry.scan_from_ms = std::min(cursor, clock_ms + 5000);
  for (const auto& [key, print] : latest) {
    if (const auto s = price_at(entry.price_history, print.t_ms, clock_ms, price)) {
      update_contract_iv(entry, key, print.t_ms, print.price, print.bid, print.ask, *s);
    }
  }
}

void apply_pending_quotes(GreeksBoardContext& ctx, ChainEntry& entry, const std::string& symbol, bool tape_priced,
                          int64_t clock_ms, double price) {
  auto pending = ctx.quotes.take(symbol);  // taken whatever happens next
  if (tape_priced) return;
  for (const auto& [key, q] : pending) {
    if (!(q.bid > 0) || !(q.bid <= q.ask) || !std::isfinite(q.ask)) continue;
    if (q.ask - q.bid > std::max(0.6 * 0.5 * (q.bid + q.ask), 0.1)) continue;
    if (!entry.contracts.contains(key)) continue;
    if (const auto s = price_at(entry.price_history, q.time_ms, clock_ms, price)) {
      update_contract_iv(entry, key, q.time_ms, 0, q.bid, q.ask, *s);
    }
  }
}

void refresh_tape_volumes(ChainEntry& entry, const BoardTape& tape, const std::vector<std::string>& tickers,
                          int64_t now_ns) {
  if (entry.volume_refreshed_at_ns && now_ns - *entry.volume_refreshed_at_ns < 5'000'000'000) return;
  entry.volume_refreshed_at_ns = now_ns;
  for (const auto& ticker : tickers) {
    for (const auto& row : tape.contract_volumes(ticker)) {
      const auto day = parse_date_epoch_day(row.expiry);
      if (!day) continue;
      const auto key = chain_contract_key(*day, row.right, row.strike);
      if (!key) continue;
      if (auto it = entry.contracts.find(*key); it != entry.contracts.end()) it->second.tape_volume = row.total;
    }
  }
}

std::shared_ptr<const GreeksBoard> store_board(ChainStore& store, int64_t start_ns, ChainEntry& entry,
                                               GreeksBoard board, bool priced, int64_t price_ms) {
  auto shared = std::make_shared<const GreeksBoard>(std::move(board));
  entry.board = shared;
  const int64_t now = store.clock.monotonic_ns();
  entry.built_at_ns = now;
  entry.last_build_duration_ns = std::max<int64_t>(now - start_ns, 0);
  const int64_t live_ms = priced ? std::min(price_ms, shared->built_at_ms) : shared->built_at_ms;
  const bool figures = board_has_figures(*shared);
  store.status.set_times(shared->symbol, figures ? std::optional<int64_t>(live_ms) : std::nullopt, std::nullopt);
  store.status.set_revision(shared->symbol, entry.revision, figures, true);
  return shared;
}

}  // namespace

void ChainQuoteMailbox::post(const std::string& ticker, uint64_t key, int64_t as_of_ms, double bid, double ask) {
  std::lock_guard lock(mu_);
  ++rows_[ticker];
  auto& map = pending_[ticker];
  auto it = map.find(key);
  if (it == map.end()) {
    if (map.size() >= kMaxContracts) return;
    it = map.emplace(key, PendingChainQuote{key, INT64_MIN, 0, 0}).first;
  }
  if (as_of_ms >= it->second.time_ms) {
    it->second.time_ms = as_of_ms;
    it->second.bid = bid;
    it->second.ask = ask;
  }
}

std::unordered_map<uint64_t, PendingChainQuote> ChainQuoteMailbox::take(const std::string& ticker) {
  std::lock_guard lock(mu_);
  auto node = pending_.extract(ticker);
  return node ? std::move(node.mapped()) : std::unordered_map<uint64_t, PendingChainQuote>{};
}

uint64_t ChainQuoteMailbox::rows(const std::string& ticker) const {
  std::lock_guard lock(mu_);
  const auto it = rows_.find(ticker);
  return it == rows_.end() ? 0 : it->second;
}

namespace {
// The mailbox and the context that reads it, freed together.
struct OwnedBoardContext {
  OwnedBoardContext(ChainStore& store, std::shared_ptr<ChainWants> wants)
      : ctx{store, mailbox, std::move(wants), {}, {}, {}, {}} {}
  ChainQuoteMailbox mailbox;
  GreeksBoardContext ctx;
};
}  // namespace

std::shared_ptr<GreeksBoardContext> make_greeks_board_context(ChainStore& store,
                                                              std::shared_ptr<ChainWants> wants) {
  if (!wants) wants = std::make_shared<ChainWants>(store.clock);
  auto owned = std::make_shared<OwnedBoardContext>(store, std::move(wants));
  return std::shared_ptr<GreeksBoardContext>(owned, &owned->ctx);
}

std::shared_ptr<ChainQuoteMailbox> greeks_board_mailbox(const std::shared_ptr<GreeksBoardContext>& ctx) {
  if (!ctx) return nullptr;
  return std::shared_ptr<ChainQuoteMailbox>(ctx, &ctx->quotes);
}

std::vector<std::string> tape_tickers_for_symbol(std::string_view symbol) {
  if (symbol == "SPX") return {"SPXW", "SPX"};
  if (symbol == "NDX") return {"NDXP", "NDX"};
  if (symbol == "RUT") return {"RUTW", "RUT"};
  return {std::string(symbol)};
}

uint64_t quote_fingerprint(const GreeksBoardSources& sources, std::string_view symbol) {
  const auto quote = sources.resolve_symbol_quote ? sources.resolve_symbol_quote(symbol) : std::nullopt;
  if (!quote) return 0x6e6f2d71756f7465;  // fixed value for "no quote"
  SipHasher13 hasher(0, 0);
  hasher.write_u64(static_cast<uint64_t>(quote->time_ms));
  hasher.write_f64_bits(quote->price);
  return hasher.finish();
}

std::shared_ptr<const GreeksBoard> greeks_board_for_symbol(GreeksBoardContext& ctx, std::string_view symbol_in,
                                                           bool arabic, BoardCaller caller) {
  const std::string symbol = canonical_ticker(symbol_in);
  const auto& src = ctx.sources;
  const std::shared_ptr<const BoardTape> tape = src.tape ? src.tape() : nullptr;
  Clock& clock = ctx.store.clock;
  bool replay_clock_recent = false;
  std::optional<int64_t> sighting;
  {
    std::lock_guard lock(ctx.sighting_mu);
    const int64_t now = clock.monotonic_ns();
    if (const auto at = src.live_replay_clock_ms ? src.live_replay_clock_ms() : std::nullopt) {
      ctx.sighting_position_ms = at;
      ctx.sighting_at_ns = now;
    }
    if (ctx.sighting_at_ns) {
      const int64_t since = now - *ctx.sighting_at_ns;
      replay_clock_recent = since < kSightingWindowNs || since < 0;
    }
    sighting = ctx.sighting_position_ms;
  }
  const bool tape_priced = (src.replay_active && src.replay_active()) || replay_clock_recent;
  const int64_t start_ns = clock.monotonic_ns();

  std::lock_guard lock(ctx.store.mu);
  ChainEntry& entry = chain_entry(ctx.store, symbol);
  const uint8_t mode = tape_priced ? 1 : 0;
  if (entry.board && entry.built_at_ns && entry.board_mode != kBoardModeNone && entry.board_mode == mode) {
    const int64_t age = clock.monotonic_ns() - *entry.built_at_ns;
    int64_t window_ms = 1500;
    if (caller == BoardCaller::worker) {
      window_ms = 900;
      if (tape && quote_fingerprint(src, symbol) != entry.last_quote_fingerprint) window_ms = 250;
    }
    if (age < window_ms * 1'000'000) return entry.board;
  }
  if (tape) entry.last_quote_fingerprint = quote_fingerprint(src, symbol);

  const int64_t wall_ms = clock.wall_ms();
  int64_t clock_ms = wall_ms;
  if (tape_priced) {
    if (const auto pos = src.replay_position_ms ? src.replay_position_ms() : std::nullopt) {
      clock_ms = *pos;
    } else if (const auto newest = tape ? tape->newest_time_ms() : std::nullopt) {
      clock_ms = *newest;
    } else if (replay_clock_recent && sighting && *sighting > 0) {
      clock_ms = *sighting;
    }
  }
  const int64_t clock_s = board_floor_div(clock_ms, 1000);
  const int64_t day = board_floor_div(clock_s + ny_utc_offset(clock_s), 86'400);
  int64_t prev = day - 1;
  while (weekday_of_day(prev) == 0 || weekday_of_day(prev) == 6) --prev;

  GreeksBoard board;
  board.prev_weekday = prev;
  board.symbol = symbol;
  board.chain_as_of_text = entry.as_of_text;
  board.built_at_ms = wall_ms;
  board.clock_ms = clock_ms;
  board.iv_update_counts[0] = entry.iv_from_quote_count;
  board.iv_update_counts[1] = entry.iv_from_trade_count;
  board.iv_update_counts[2] = entry.iv_failed_count;
  board.tape_priced = tape_priced;

  if (entry.board_mode == kBoardModeNone || entry.board_mode != mode) {
    reset_learnt_inputs(entry);
    entry.board_mode = mode;
  }
  auto unpriced = [&](const BoardText& text) {
    board.message = board_text(text, arabic);
    return store_board(ctx.store, start_ns, entry, std::move(board), false, 0);
  };
  if (entry.contracts.empty()) return unpriced(kNoChain);
  if (!tape) return unpriced(kNoTape);

  const auto tickers = tape_tickers_for_symbol(symbol);
  double price = 0;
  int64_t price_ms = 0;
  if (tape_priced) {
    bool found = false;
    for (const auto& ticker : tickers) {
      const auto ref = tape->reference_level(ticker, clock_ms - 120'000, clock_ms + 1);
      if (!ref.has_level || !(ref.kind == 0 || (ref.kind == 1 && ref.age_s < 3))) continue;
      price = ref.level;
      price_ms = clock_ms - static_cast<int64_t>(ref.age_s) * 1000;
      board.price_source = "reference";
      board.price_note = board_text(kReferenceNote, arabic);
      found = true;
      break;
    }
    if (!found) return unpriced(kNoReference);
  } else {
    const auto quote = src.resolve_symbol_quote ? src.resolve_symbol_quote(symbol) : std::nullopt;
    const bool usable = quote && (quote->state == 0 || (quote->state == 1 && !quote->delayed &&
                                                        clock_ms - quote->time_ms <= 30'000));
    const auto note = usable && src.price_source_note ? src.price_source_note(*quote, arabic) : std::nullopt;
    if (!usable || !note) return unpriced(kNoPrice);
    price = quote->price;
    price_ms = quote->time_ms;
    board.price_source = quote->source == "reference" ? "reference" : "market";
    board.price_note = *note;
  }

  SipHasher13 hasher(0, 0);
  for (const auto& ticker : tickers) hasher.write_u64(tape->change_counter(ticker));
  hasher.write_f64_bits(price);
  hasher.write_u64(entry.revision);
  hasher.write_u8(tape_priced ? 1 : 0);
  hasher.write_u64(ctx.quotes.rows(symbol));
  const uint64_t fingerprint = hasher.finish();
  if (entry.board && entry.board->figures && fingerprint == entry.inputs_fingerprint && entry.built_at_ns &&
      clock.monotonic_ns() - *entry.built_at_ns < 10'000'000'000) {
    GreeksBoard copy = *entry.board;
    copy.built_at_ms = board.built_at_ms;
    copy.clock_ms = board.clock_ms;
    copy.gex_changes.clear();
    return store_board(ctx.store, start_ns, entry, std::move(copy), true, price_ms);
  }
  entry.inputs_fingerprint = fingerprint;

  update_price_history(ctx, entry, *tape, tickers, symbol, tape_priced, clock_ms, price);
  scan_prints(entry, *tape, tickers, clock_ms, price);
  apply_pending_quotes(ctx, entry, symbol, tape_priced, clock_ms, price);
  refresh_tape_volumes(entry, *tape, tickers, clock.monotonic_ns());
  trim_chain_entry(entry, day, price);

  board.figures = board_figures(entry, price, clock_ms, day, board.gex_changes);
  board.iv_update_counts[0] = entry.iv_from_quote_count;
  board.iv_update_counts[1] = entry.iv_from_trade_count;
  board.iv_update_counts[2] = entry.iv_failed_count;
  if (!board.figures) board.message = board_text(kNoOpen, arabic);
  return store_board(ctx.store, start_ns, entry, std::move(board), true, price_ms);
}

}  // namespace kova
