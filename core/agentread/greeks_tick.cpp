#include "core/agentread/greeks_tick.h"

#include <cstdio>
#include <map>
#include <mutex>

#include <fmt/format.h>

#include "core/chain/chain_status.h"
#include "core/chain/chain_store.h"
#include "core/greeks/greeks_board.h"
#include "core/local/answer_cache.h"
#include "core/ticker/canonical_ticker.h"
#include "core/time/market_calendar.h"
#include "platform/clock.h"

namespace kova::agentread {

namespace {

constexpr int64_t kWantedWindowNs = 10'000'000'000;
constexpr int64_t kReportWindowNs = 10'000'000'000;

struct DrawWindow {
  int64_t since_ns = 0;
  int64_t worst_age_ms = 0;
  uint64_t draws = 0;
};

struct DrawStats {
  std::mutex mu;
  std::map<std::string, DrawWindow> windows;
};

DrawStats& draw_stats() {
  static DrawStats stats;
  return stats;
}

Clock& tick_clock(const GreeksTickHooks& h) { return h.clock ? *h.clock : system_clock(); }

std::string board_summary_line(const std::string& ticker, const GreeksBoard& b, int64_t build_ms) {
  const bool live = b.figures.has_value();
  const uint64_t* c = live ? b.figures->source_counts : nullptr;
  const auto count = [&](int i) { return c ? c[i] : 0; };
  return fmt::format(
      "greeks: {}: price {} ({}), tape at {}, IV quote {} trade {} smile {} snapshot {} none {}, prints solved {} "
      "refused {}, computed in {} ms",
      ticker, live ? b.figures->spot : 0.0, b.price_source, fmt_hhmm_ny(b.clock_ms), count(0), count(1), count(2),
      count(3), count(4), b.iv_update_counts[0] + b.iv_update_counts[1], b.iv_update_counts[2], build_ms);
}

}  // namespace

void record_greeks_draw(const std::string& key, int64_t age_ms, int64_t now_ns) {
  DrawStats& s = draw_stats();
  std::lock_guard lock(s.mu);
  auto [it, fresh] = s.windows.try_emplace(key);
  if (fresh) it->second.since_ns = now_ns;
  it->second.worst_age_ms = std::max(it->second.worst_age_ms, age_ms);
  ++it->second.draws;
}

std::vector<std::string> take_greeks_draw_reports(int64_t now_ns) {
  DrawStats& s = draw_stats();
  std::vector<std::string> out;
  std::lock_guard lock(s.mu);
  for (auto it = s.windows.begin(); it != s.windows.end();) {
    const int64_t age_ns = now_ns - it->second.since_ns;
    if (age_ns < kReportWindowNs) {
      ++it;
      continue;
    }
    out.push_back(fmt::format("{}: {} draws in {:.0f} s, worst age {} ms", it->first, it->second.draws,
                              static_cast<double>(age_ns) / 1e9, it->second.worst_age_ms));
    it = s.windows.erase(it);
  }
  return out;
}

void reset_greeks_draw_stats() {
  DrawStats& s = draw_stats();
  std::lock_guard lock(s.mu);
  s.windows.clear();
}

GreeksTickHooks greeks_tick_hooks(std::shared_ptr<GreeksBoardContext> ctx) {
  GreeksTickHooks h;
  h.wanted = [ctx](int64_t since_ns) {
    return ctx->wants ? ctx->wants->wanted_since(since_ns) : std::vector<std::pair<std::string, bool>>{};
  };
  h.current_board = [ctx](const std::string& ticker) -> std::shared_ptr<const GreeksBoard> {
    ChainStore& store = ctx->store;
    std::lock_guard lock(store.mu);
    const auto it = store.entries.find(ticker);
    return it == store.entries.end() ? nullptr : it->second.board;
  };
  h.build_board = [ctx](const std::string& ticker, bool arabic) {
    return greeks_board_for_symbol(*ctx, ticker, arabic, BoardCaller::worker);
  };
  h.boards = [ctx] {
    std::vector<BuiltBoard> out;
    ChainStore& store = ctx->store;
    std::lock_guard lock(store.mu);
    for (const auto& [ticker, entry] : store.entries)
      if (entry.board) out.push_back(BuiltBoard{ticker, entry.board, entry.last_build_duration_ns});
    return out;
  };
  h.registrations = [ctx](const std::string& ticker) {
    std::vector<BoardRegistration> out;
    ChainStore& store = ctx->store;
    std::lock_guard lock(store.mu);
    for (const auto& [key, d] : store.derivations)
      if (d.underlying == ticker) out.push_back(BoardRegistration{key, d.model, d.derive});
    return out;
  };
  h.cached = [ctx](uint64_t key, uint64_t check) { return ctx->store.cache.lookup(key, check).has_value(); };
  h.put = [ctx](uint64_t key, uint64_t check, local::LocalAnswer a) { ctx->store.cache.put(key, check, std::move(a)); };
  h.stderr_line = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
  return h;
}

bool greeks_tick_cycle(const GreeksTickHooks& h) {
  Clock& clock = tick_clock(h);
  const int64_t now_ns = clock.monotonic_ns();
  bool changed = false;
  const auto wanted = h.wanted ? h.wanted(now_ns - kWantedWindowNs + 1) : std::vector<std::pair<std::string, bool>>{};
  for (const auto& [ticker, arabic] : wanted) {
    const auto before = h.current_board ? h.current_board(ticker) : nullptr;
    const auto board = h.build_board ? h.build_board(ticker, arabic) : nullptr;
    if (!board || !board->figures || board == before) continue;
    const uint64_t check = static_cast<uint64_t>(board->built_at_ms);
    for (const BoardRegistration& r : h.registrations ? h.registrations(ticker) : std::vector<BoardRegistration>{}) {
      if (h.cached && h.cached(r.key, check)) continue;
      std::optional<local::LocalAnswer> answer = r.derive ? r.derive(r.model, *board) : std::nullopt;
      if (!answer || !answer->ok()) answer = local::LocalAnswer::fail(kChainMissesPaneText);
      if (h.put) h.put(r.key, check, std::move(*answer));
    }
    changed = true;
  }
  if (changed && h.post_changed) h.post_changed();
  if (h.greeks_log || h.diag) {
    const std::vector<std::string> reports = take_greeks_draw_reports(clock.monotonic_ns());
    if (h.diag && h.diag_log)
      for (const std::string& r : reports) h.diag_log(r);
    if (h.greeks_log && !reports.empty() && h.stderr_line) {
      for (const BuiltBoard& b : h.boards ? h.boards() : std::vector<BuiltBoard>{})
        if (b.board) h.stderr_line(board_summary_line(b.ticker, *b.board, b.build_ns / 1'000'000));
      for (const std::string& r : reports) h.stderr_line("greeks: " + r);
    }
  }
  return changed;
}

int64_t greeks_tick_sleep_ms(int64_t elapsed_ms) {
  if (elapsed_ms < 0) return 150;
  return elapsed_ms < 100 ? 150 - elapsed_ms : 50;
}

void tape_read_worker(const GreeksTickHooks& hooks, const std::atomic<bool>* stop) {
  Clock& clock = tick_clock(hooks);
  while (!stop || !stop->load()) {
    const int64_t start = clock.monotonic_ns();
    try {
      greeks_tick_cycle(hooks);
    } catch (...) {
      // A failing board build or answer builder skips this cycle only.
    }
    clock.sleep_ms(greeks_tick_sleep_ms((clock.monotonic_ns() - start) / 1'000'000));
  }
}

}  // namespace kova::agentread
