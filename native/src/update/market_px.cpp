#include "native/src/update/market_px.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "core/diag/named_thread.h"
#include "core/market/market_kind.h"
#include "core/tape/store.h"
#include "core/tapeq/reference.h"
#include "core/ticker/canonical_ticker.h"
#include "native/src/market/market_store.h"

namespace kova {
namespace {

constexpr int64_t kTapeWindowMs = 120'000;
constexpr int64_t kStripMovingMs = 700;

const Clock& px_clock(const MarketPxSources& src) { return src.clock ? *src.clock : system_clock(); }

// The quote context a pass resolves with, whose market store it also fills:
// the sources' own, or `fallback` made from them with a fresh store.
const QuoteContext& px_quotes(const MarketPxSources& src, QuoteContext& fallback) {
  if (src.quotes && src.quotes->market) return *src.quotes;
  if (src.quotes) fallback = *src.quotes;
  fallback.market = make_market_store();
  return fallback;
}

int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

std::string_view px_state_name(uint8_t state) {
  switch (state) {
    case 0: return "Live";
    case 1: return "Stale";
    default: return "Closed";
  }
}

std::string_view px_source_class(const SymbolQuote& q) { return q.source == "reference" ? "reference" : "feed"; }

void px_write_line(const MarketPxSources& src, std::string_view line) {
  if (src.log_line) {
    src.log_line(line);
    return;
  }
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

}  // namespace

struct MarketPx::Impl {
  std::mutex state_mu;
  MarketPxState state;
  // The loop's thread, stopped through `stop`.
  std::mutex run_mu;
  std::condition_variable cv;
  bool stop = false;
  bool started = false;
  std::thread thread;
};

MarketPx::MarketPx() : impl_(std::make_unique<Impl>()) {}

MarketPx::~MarketPx() {
  {
    std::lock_guard lock(impl_->run_mu);
    impl_->stop = true;
  }
  impl_->cv.notify_all();
  if (impl_->thread.joinable()) impl_->thread.join();
}

void MarketPx::with(const std::function<void(MarketPxState&)>& fn) {
  std::lock_guard lock(impl_->state_mu);
  fn(impl_->state);
}

void MarketPx::start(MarketPxSources sources) {
  std::lock_guard start_lock(impl_->run_mu);
  if (impl_->started) return;
  impl_->started = true;
  Impl* run = impl_.get();
  auto started = spawn_named_thread("market-px", [this, run, src = std::move(sources)] {
    for (;;) {
      const int64_t pause = market_px_pass(*this, src);
      std::unique_lock lock(run->run_mu);
      if (run->cv.wait_for(lock, std::chrono::milliseconds(pause), [run] { return run->stop; })) return;
    }
  });
  if (started) impl_->thread = std::move(*started);
}

std::vector<TapeIndexPrice> tape_index_prices(const tape::TapeStore* store, const std::vector<std::string>& symbols,
                                              int64_t now_ms) {
  std::vector<TapeIndexPrice> out;
  if (!store) return out;
  const int64_t newest_us = store->newest_us.load(std::memory_order_relaxed);
  const int64_t base_ms = newest_us > 0 ? floor_div(newest_us, 1000) : now_ms;
  for (const std::string& symbol : symbols) {
    if (symbol_market_kind(symbol) != SymbolMarket::UsEquity || canonical_ticker(symbol) == "VIX") continue;
    std::vector<std::string> candidates;
    if (symbol == "SPX") candidates.emplace_back("SPXW");
    if (symbol == "NDX") candidates.emplace_back("NDXP");
    if (symbol == "RUT") candidates.emplace_back("RUTW");
    candidates.push_back(symbol);
    TapeIndexPrice p{symbol};
    for (const std::string& c : candidates) {
      const tapeq::ReferenceAnswer a = tapeq::tape_reference_level(*store, c, now_ms - kTapeWindowMs, now_ms + 1);
      if (!a.level.has_level) continue;
      p.found = true;
      p.price = a.level.level;
      p.time_ms = base_ms - static_cast<int64_t>(a.level.age_s) * 1000;
      break;
    }
    out.push_back(std::move(p));
  }
  return out;
}

std::vector<UnderlyingQuote> ensure_underlying_prices(const std::vector<std::string>& symbols,
                                                      const MarketPxSources& src) {
  const int64_t mono = px_clock(src).monotonic_ms();
  std::vector<std::string> missing;
  QuoteContext fallback;
  const QuoteContext& ctx = px_quotes(src, fallback);
  MarketStore& market = *ctx.market;
  market.with([&](MarketStoreState& m) {
    for (const std::string& s : symbols) {
      const std::string c = canonical_ticker(s);
      m.watch[c] = mono;
      if (!m.tape_prices.contains(c) && std::find(missing.begin(), missing.end(), c) == missing.end())
        missing.push_back(c);
    }
  });
  const std::shared_ptr<const tape::TapeStore> tape = src.tape ? src.tape() : nullptr;
  const int64_t now = src.quotes && src.quotes->now_ms ? src.quotes->now_ms() : px_clock(src).wall_ms();
  for (const TapeIndexPrice& p : tape_index_prices(tape.get(), missing, now)) {
    if (!p.found) continue;
    market.with([&](MarketStoreState& m) { m.tape_prices[p.symbol] = TapePrice{p.price, p.time_ms}; });
  }
  std::vector<UnderlyingQuote> out;
  for (const std::string& s : symbols) {
    std::optional<SymbolQuote> q = resolve_symbol_quote(s, ctx);
    if (!q) continue;
    if (q->source == "broker") q->source = "broker:linked";
    out.push_back(UnderlyingQuote{*q, q->state == 0, q->state == 1, q->state == 2});
  }
  return out;
}

int64_t market_px_pause_ms(int64_t elapsed_ms) {
  if (elapsed_ms >= 1'000) return 50;
  return std::max<int64_t>(250 - elapsed_ms, 50);
}

std::string px_log_line(const std::vector<SymbolQuote>& quotes, int64_t now_ms) {
  std::string line = "px: ";
  for (size_t i = 0; i < quotes.size(); ++i) {
    const SymbolQuote& q = quotes[i];
    std::string label = q.source;
    std::replace(label.begin(), label.end(), ' ', '_');
    if (i > 0) line += " | ";
    line += fmt::format("{} {:.2f} {} {} {}ms", q.symbol, q.price, label, px_state_name(q.state),
                        std::max<int64_t>(0, now_ms - q.time));
  }
  return line;
}

int64_t market_px_pass(MarketPx& px, const MarketPxSources& src) {
  const Clock& clock = px_clock(src);
  const int64_t start = clock.monotonic_ms();
  QuoteContext fallback;
  const QuoteContext& ctx = px_quotes(src, fallback);
  MarketStore& market = *ctx.market;
  const std::vector<std::string> held = market.with([](MarketStoreState& m) { return m.hold; });
  const std::shared_ptr<const tape::TapeStore> tape = src.tape ? src.tape() : nullptr;
  const int64_t now = ctx.now_ms ? ctx.now_ms() : clock.wall_ms();
  const std::vector<TapeIndexPrice> prices = tape_index_prices(tape.get(), held, now);
  market.with([&](MarketStoreState& m) {
    for (const TapeIndexPrice& p : prices) {
      if (p.found)
        m.tape_prices[p.symbol] = TapePrice{p.price, p.time_ms};
      else
        m.tape_prices.erase(p.symbol);
    }
  });
  bool changed = false;
  std::vector<SymbolQuote> kept;
  for (const std::string& symbol : held) {
    std::optional<SymbolQuote> q = resolve_symbol_quote(symbol, ctx);
    if (!q) continue;
    const std::string_view cls = px_source_class(*q);
    market.with([&](MarketStoreState& m) { m.price_changes[q->symbol] = price_source_record_of(*q); });
    px.with([&](MarketPxState& s) {
      auto it = s.changes.find(symbol);
      const bool differs = it == s.changes.end() ||
                           std::bit_cast<uint64_t>(it->second.price) != std::bit_cast<uint64_t>(q->price) ||
                           it->second.state != q->state || it->second.source != cls;
      if (differs) {
        int8_t dir = 0;
        if (it != s.changes.end() && q->source != "close") dir = q->price > it->second.price ? 1 : q->price < it->second.price ? -1 : 0;
        s.changes[symbol] = PriceChange{start, std::string(cls), q->price, q->state, dir};
        changed = true;
      }
      if (q->state == 0 && q->source != "broker") {
        auto& ring = s.ticks[symbol];
        const bool skip = !ring.empty() && (ring.back().first >= q->time ||
                                            (q->time - ring.back().first <= 999 && ring.back().second == q->price));
        if (!skip) {
          ring.emplace_back(q->time, q->price);
          while (ring.size() > kTickRing) ring.pop_front();
        }
      }
    });
    kept.push_back(std::move(*q));
  }
  if (src.px_log) {
    bool due = false;
    px.with([&](MarketPxState& s) {
      due = !s.last_log_ms || clock.monotonic_ms() - *s.last_log_ms >= 1'000;
      if (due) s.last_log_ms = clock.monotonic_ms();
    });
    if (due) px_write_line(src, px_log_line(kept, now));
  }
  if (changed && src.wake) src.wake();
  return market_px_pause_ms(clock.monotonic_ms() - start);
}

std::shared_ptr<MarketPx> make_market_px() { return std::make_shared<MarketPx>(); }

bool strip_price_moving(MarketPx& px, MarketStore& market, int64_t now_mono_ms) {
  const std::vector<std::string> strip = market.with([](MarketStoreState& m) { return m.strip; });
  bool moving = false;
  px.with([&](MarketPxState& s) {
    for (const std::string& symbol : strip) {
      auto it = s.changes.find(symbol);
      if (it != s.changes.end() && now_mono_ms - it->second.at_ms < kStripMovingMs) moving = true;
    }
  });
  return moving;
}

std::vector<std::pair<int64_t, double>> market_price_get(MarketPx& px, std::string_view symbol) {
  std::vector<std::pair<int64_t, double>> out;
  const std::string c = canonical_ticker(symbol);
  px.with([&](MarketPxState& s) {
    if (auto it = s.ticks.find(c); it != s.ticks.end()) out.assign(it->second.begin(), it->second.end());
  });
  return out;
}

}  // namespace kova
