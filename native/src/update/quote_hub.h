#pragma once
// The quote hub: on every planning pass, the whole list of live feeds the
// terminal needs besides the panes' prints tape: the panes' own feeds, the
// alert engine's, the market prices of the strip, the panes' symbols and the
// watched symbols, the option quotes of the underlyings whose chains or
// contracts were asked for lately, the pushed documents and the tape and
// day-summary feeds, rebuilt from scratch; it also stores the hold lists the
// price threads read. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "native/src/planner/read_planner.h"
#include "native/src/update/feed_requests.h"
#include "native/src/update/live_feeds.h"
#include "native/src/update/push_plan.h"

namespace kova {

class ChainWants;
class MarketStore;
struct QuoteHubHooks;

// At most this many symbols have their market prices held.
inline constexpr size_t kMarketHoldMax = 40;
// A watched symbol stays held this long after its price was last asked for.
inline constexpr int64_t kMarketWatchMs = 600'000;
// A chain or contract-quote ask holds its ticker's quotes this long.
inline constexpr int64_t kQuoteAskNs = 15'000'000'000;
inline constexpr size_t kQuoteHoldMax = 6;
inline constexpr size_t kHeldContractsMax = 40;

// The option-chain root of an underlying: SPX gives SPXW, NDX gives NDXP,
// RUT gives RUTW; every other text is kept.
std::string_view index_option_root(std::string_view underlying);
// The underlying of a futures group's option ticker: SPXW and XSP give SPX,
// NDXP gives NDX, RUTW gives RUT; every other text is kept.
std::string_view group_alias_underlying(std::string_view alias);

// The 21-character OCC symbol of a contract key (expiry day number in bits
// 33 and up, put in bit 32, strike times 1000 in the low 32 bits) under
// `root`: the root padded to 6, yymmdd, "P" or "C", 8 strike digits.
std::string occ_option_symbol(uint64_t contract_key, std::string_view root);

// When a ticker's chain (or its contracts' quotes) was last asked for, on the
// monotonic clock in ns.
struct QuoteAsk {
  std::string ticker;
  int64_t asked_ns = 0;
};

// What one pass reads beyond the application state (copies taken by the
// caller under their owners' locks).
struct QuoteHubSources {
  FeedRequestSources feeds;
  // The alert engine's own feeds, asked for only while the tape of the
  // current mode has not started.
  std::vector<LiveFeedRequest> alert_feeds;
  bool tape_started = false;
  std::vector<QuoteAsk> chain_asks;
  std::vector<QuoteAsk> contract_asks;
  std::vector<std::pair<std::string, uint64_t>> wanted_contracts;  // (ticker, contract key)
  int64_t now_ns = 0;  // the monotonic instant the asks are aged against
  // The panes' reads (empty: collected with the tools' own read lists).
  std::function<std::vector<PlannedRead>(const App&)> pane_reads;
  // The chart sources and device levels the panes' read lists and feeds are
  // made with.
  std::shared_ptr<const ChartSources> chart_sources;
  std::shared_ptr<DeviceLevels> device_levels;
  PushPlanSources push;
  // The market strip, hold and watch lists (none: a fresh record's).
  std::shared_ptr<MarketStore> market;
};

// What the hub keeps between passes.
struct QuoteHubState {
  FeedRequestState feeds;
  std::optional<std::pair<size_t, size_t>> logged;  // (held contracts, underlyings)
};

// The market hold list of this pass: the strip, then the candidates (the
// symbols of panes whose tool takes one and `group_symbols`' underlyings,
// their families' futures roots, the watched symbols) not yet held, while
// fewer than 40; byte order. Drops watch entries 600 s old (at the monotonic
// instant `now_ms`) and stores the list in the market store.
std::vector<std::string> market_hold_sync(MarketStore& market, const App& app, int64_t now_ms,
                                          const std::vector<std::string>& group_symbols = {});

// The quote hold list (at most 6 underlyings, byte order) and the held
// contracts (at most 40 OCC symbols) of the fresh asks.
std::pair<std::vector<std::string>, std::vector<std::string>> quote_holds(const QuoteHubSources& sources);

// The feeds of one pass, in order: the panes' feeds, "alerts#engine",
// "market#strip", "greeks#quotes", "push", then the tape and day-summary
// feeds. `state` may be null (nothing kept).
std::vector<WantedFeed> quotes_hold_sync(const App& app, int64_t now_ms, const QuoteHubSources& sources = {},
                                         QuoteHubState* state = nullptr);

// Fills the hub's chain asks from `wants` (the hooks share it): every ticker
// whose option chain or greeks were asked for, with the instant of its last
// ask on the record's own monotonic clock. Null: no asks.
void install_chain_ask_hooks(QuoteHubHooks& hooks, std::shared_ptr<const ChainWants> wants);

}  // namespace kova
