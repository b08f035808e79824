#pragma once
// The greeks board: the device's own working of one underlying's held option
// chain. For every open contract an implied volatility (its own live one, the
// expiry's fitted smile, or the chain's stated one), the greeks at the
// current price and the gamma exposure; for the chain the dealer exposures,
// the gamma profile and levels and the smiles. Priced from the market quote,
// or from the tape's reference level while a day is replayed. A board that
// cannot be worked out carries the reason in `message`; asking never fails.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/chain/chain_store.h"
#include "core/chain/chain_wants.h"
#include "core/levels/gamma_level_set.h"
#include "core/levels/level_engine.h"

namespace kova {

struct GexChange {
  double strike = 0;
  int8_t direction = 0;  // +1 or -1
};

enum class IvSource : uint8_t { quote = 0, trade = 1, smile = 2, snapshot_iv = 3, snapshot_greeks = 4 };

struct GreeksRow {
  uint64_t has_live_iv = 0;
  int64_t live_iv_age_ms = 0;
  uint64_t live_iv_kind = 0;
  double live_mid = 0;
  int64_t expiry_day = 0;
  double strike = 0;
  double open_interest = 0;
  double volume = 0;
  double iv = 0;
  double price = 0, delta = 0, gamma = 0, vega = 0, theta = 0, vanna = 0, charm = 0;
  double gex = 0;
  uint8_t right = 0;
  IvSource iv_source = IvSource::snapshot_greeks;
};

struct SmileFit {
  int64_t expiry_day = 0;
  uint64_t fitted = 0;
  double c0 = 0, c1 = 0, c2 = 0;
  double x_min = 0, x_max = 0;
  uint64_t points = 0;
  double rms = 0;
};

struct BoardFigures {
  std::optional<int64_t> newest_live_iv_ms;
  std::optional<GammaProfile> profile;
  std::optional<GammaLevelSet> level_set;
  std::vector<GreeksRow> rows;
  std::vector<int64_t> expiries;
  std::vector<SmileFit> smiles;
  double spot = 0;
  int64_t clock_ms = 0;
  uint64_t source_counts[5] = {0, 0, 0, 0, 0};
  double dex = 0, vex = 0, cex = 0;
};

struct GreeksBoard {
  std::optional<int64_t> prev_weekday;
  std::optional<BoardFigures> figures;
  std::string symbol;
  std::string price_note;
  std::string chain_as_of_text;
  std::string message;
  std::vector<GexChange> gex_changes;
  std::string_view price_source;  // "market", "reference" or empty
  int64_t built_at_ms = 0;
  int64_t clock_ms = 0;
  uint64_t iv_update_counts[3] = {0, 0, 0};  // from quote mids, from trades, failed
  bool tape_priced = false;
};

inline bool board_has_figures(const GreeksBoard& board) { return board.figures.has_value(); }

// The figures of a full build (with the New York day `today`) and the strikes
// whose exposure moved notably since the entry's previous board; none when no
// contract is open or the price is not a finite number above 0. Updates the
// entry's per-strike exposures. Caller holds the store's lock.
std::optional<BoardFigures> board_figures(ChainEntry& entry, double spot, int64_t clock_ms, int64_t today,
                                          std::vector<GexChange>& changes);

// The underlying price at `t_ms` from the price history: the current price
// within 2 s of the clock, else interpolated between samples at most 10 s
// apart, else the nearer side's sample within 3 s, else none.
std::optional<double> price_at(const std::deque<PriceSample>& history, int64_t t_ms, int64_t clock_ms,
                               double current_price);

}  // namespace kova

namespace kova {

class Clock;

// What the board reads of the tape: a counted reference to the current tape
// store, seen through the queries the board needs.
class BoardTape {
 public:
  struct Reference {
    bool has_level = false;
    double level = 0;  // dollars
    uint8_t kind = 2;  // 0 computed now, 1 held from earlier, 2 none
    uint32_t age_s = 0;
    std::vector<PriceSample> series;  // samples that carry a level, by time
  };
  struct Print {
    int64_t t_ms = 0;
    std::optional<uint64_t> key;  // from the ticker's contract table
    double price = 0, bid = 0, ask = 0;  // dollars
  };
  struct ContractVolume {
    std::string expiry;  // date text
    double strike = 0;
    uint8_t right = 0;
    double total = 0;  // contracts traded today
  };

  virtual ~BoardTape() = default;
  // The tape's newest print time (floored to ms); none while it holds none.
  virtual std::optional<int64_t> newest_time_ms() const = 0;
  // The ticker's change counter; 0 when the tape has no such ticker.
  virtual uint64_t change_counter(std::string_view ticker) const = 0;
  virtual Reference reference_level(std::string_view ticker, int64_t from_ms, int64_t to_ms) const = 0;
  // The ticker's prints at or after `from_ms`, merged in time order.
  virtual std::vector<Print> prints_since(std::string_view ticker, int64_t from_ms) const = 0;
  // Day totals by contract (at most 5000 rows).
  virtual std::vector<ContractVolume> contract_volumes(std::string_view ticker) const = 0;
};

// A market quote as the quote resolution gives it.
struct BoardQuote {
  double price = 0;
  int64_t time_ms = 0;
  uint8_t state = 0;  // 0 live, 1 stale, 2 market closed
  bool delayed = false;
  std::string source;
};

// The board's neighbours, installed once at start (tests set their own).
struct GreeksBoardSources {
  std::function<std::shared_ptr<const BoardTape>()> tape;
  std::function<bool()> replay_active;
  // The local replay's position while one is published.
  std::function<std::optional<int64_t>()> replay_position_ms;
  // The gateway's replay clock position while it reports one.
  std::function<std::optional<int64_t>()> live_replay_clock_ms;
  std::function<std::optional<BoardQuote>(std::string_view symbol)> resolve_symbol_quote;
  std::function<std::optional<std::string>(const BoardQuote&, bool arabic)> price_source_note;
  // Recent price samples of the underlying (oldest first).
  std::function<std::vector<PriceSample>(std::string_view symbol)> market_price_get;
};

// The chain-book quotes awaiting the next full build, per underlying, and
// the count of rows received per underlying (never reset). Its lock is taken
// after the chain store's, alone.
struct PendingChainQuote {
  uint64_t key = 0;
  int64_t time_ms = INT64_MIN;
  double bid = 0, ask = 0;
};
class ChainQuoteMailbox {
 public:
  static constexpr size_t kMaxContracts = 20'000;
  // Latest quote per contract (a row whose as_of is not older replaces it).
  void post(const std::string& ticker, uint64_t key, int64_t as_of_ms, double bid, double ask);
  std::unordered_map<uint64_t, PendingChainQuote> take(const std::string& ticker);
  uint64_t rows(const std::string& ticker) const;

 private:
  mutable std::mutex mu_;
  std::unordered_map<std::string, std::unordered_map<uint64_t, PendingChainQuote>> pending_;
  std::unordered_map<std::string, uint64_t> rows_;
};

// What a board reads beside its chain. Threads that outlive their caller
// (the answerer's jobs, the greeks-tick worker, the live link) hold a
// shared_ptr copy of it.
struct GreeksBoardContext {
  ChainStore& store;
  ChainQuoteMailbox& quotes;
  // What panes asked for: the greeks answers mark it, the greeks-tick worker
  // reads it. Never null in a made context; a hand-built one without it
  // marks and wants nothing.
  std::shared_ptr<ChainWants> wants;
  GreeksBoardSources sources;
  // The last sighting of the gateway's replay clock.
  std::mutex sighting_mu;
  std::optional<int64_t> sighting_position_ms;
  std::optional<int64_t> sighting_at_ns;
};

// A context over `store` that owns its quote mailbox and shares `wants`
// (null: a record of its own on the store's clock); its sources start empty
// (no tape, no quotes) until the owner fills them, before any reader runs.
// The live boot builds the terminal's over `chain_store()` and
// `Services::chain_wants`.
std::shared_ptr<GreeksBoardContext> make_greeks_board_context(ChainStore& store,
                                                              std::shared_ptr<ChainWants> wants = nullptr);
// The context's mailbox, sharing the context's lifetime (the live link posts
// the chain book's quotes into it).
std::shared_ptr<ChainQuoteMailbox> greeks_board_mailbox(const std::shared_ptr<GreeksBoardContext>& ctx);

enum class BoardCaller : uint8_t { answerer, worker };

// The board of a symbol (any form `canonical_ticker` accepts): a recent one
// reused, a cheap copy while the inputs are unchanged, else a full build.
std::shared_ptr<const GreeksBoard> greeks_board_for_symbol(GreeksBoardContext& ctx, std::string_view symbol,
                                                           bool arabic, BoardCaller caller);

// "SPX" reads "SPXW" then "SPX", "NDX" "NDXP" then "NDX", "RUT" "RUTW" then
// "RUT"; any other symbol itself.
std::vector<std::string> tape_tickers_for_symbol(std::string_view symbol);

uint64_t quote_fingerprint(const GreeksBoardSources& sources, std::string_view symbol);

}  // namespace kova
