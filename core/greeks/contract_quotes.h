#pragma once
// Live quotes of particular option contracts for the trading panes: the
// registry of wanted contracts (shared by every pane, read by the quote hub),
// the "tquotes" answer, and the chain-book quote rows of the live stream
// that fill both the registry and the greeks board's quote mailbox.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <boost/json/fwd.hpp>

#include "core/local/local_answer.h"

namespace kova {

class Clock;
class ChainQuoteMailbox;
struct GreeksBoardContext;
namespace feed {
struct QuoteBookRow;
}

// One quote row of the chain book.
struct ChainQuoteRow {
  std::string root;
  uint32_t expiry = 0;  // YYYYMMDD
  uint64_t strike = 0;  // thousandths of a dollar
  bool put = false;
  double bid = 0, ask = 0;
  uint64_t bid_size = 0, ask_size = 0;
  int64_t t = 0;       // quote time, ms
  int64_t as_of = 0;   // the book's time for the row, ms; orders updates
  std::string src;     // "chain" or "tape"
};

// None when root, expiry, strike, bid, ask, t or as_of is missing or of the
// wrong kind.
std::optional<ChainQuoteRow> parse_chain_quote_row(const boost::json::value& object);
// A row of the binary quote book: its running time is the row's as_of, its
// second time the quote time t.
ChainQuoteRow chain_quote_row_from_book(const feed::QuoteBookRow& row);
// The tape's contract key of a row; none for an unreadable expiry or a strike
// outside 1..4,294,967,295 thousandths.
std::optional<uint64_t> chain_quote_row_key(const ChainQuoteRow& row);

// One item per piece of a "c" argument ("C600:2026-03-20"), at most 64: the
// contract key, or none when the piece is not a contract.
std::vector<std::optional<uint64_t>> contract_pieces(std::string_view text);

struct WantedQuote {
  uint64_t has_quote = 0;
  int64_t as_of_ms = 0;
  double bid = 0, ask = 0;
  int64_t received_ms = 0;
  int64_t quote_ms = 0;
};

struct ContractQuoteRow {
  double bid = 0, ask = 0;
  int64_t as_of_ms = 0, quote_ms = 0, received_ms = 0;
  uint8_t state = 2;  // 1 fresh, 0 stale, 2 no quote
};
struct ContractQuotes {
  std::vector<ContractQuoteRow> rows;  // one per piece, in request order
};

class WantedContractQuotes {
 public:
  static constexpr size_t kMaxPairs = 400;
  explicit WantedContractQuotes(Clock& clock) : clock(clock) {}

  Clock& clock;
  std::mutex mu;
  std::unordered_map<std::string, int64_t> last_asked_ns;   // monotonic
  std::unordered_map<std::string, int64_t> book_updated_ms;  // epoch ms
  std::map<std::pair<std::string, uint64_t>, WantedQuote> pairs;
};

// Registers the contracts as wanted and answers the quotes held for them.
ContractQuotes answer_contract_quotes(WantedContractQuotes& wanted, std::string_view symbol, std::string_view c);

// The wanted (ticker, contract key) pairs, for the quote hub.
std::vector<std::pair<std::string, uint64_t>> wanted_contract_pairs(WantedContractQuotes& wanted);

// The live thread's side of the chain book. The counters are read by other
// threads (the read planner's revision of "tquotes" reads).
struct ChainBook {
  std::shared_ptr<WantedContractQuotes> wanted;  // never null
  // The greeks boards' mailbox (null: no board takes the quotes).
  std::shared_ptr<ChainQuoteMailbox> mailbox;
  // Posts the application's day-summary-changed wake-up (never blocks).
  std::function<void()> day_summary_changed;
  std::atomic<uint64_t> chain_rows_total{0};
  std::atomic<uint64_t> wanted_quote_updates{0};
  int64_t wanted_posted_ms = INT64_MIN / 2;  // the live thread's own
};

// Applies one batch: wanted quotes first (under the registry's lock), then
// the mailbox (under its own lock); wakes the application at most every
// 200 ms when a wanted quote changed.
void apply_chain_rows(ChainBook& book, const std::vector<ChainQuoteRow>& rows);
// The rows of one greeks-quotes message: those that parse are applied.
void quote_book_rows(ChainBook& book, const std::vector<boost::json::value>& objects);

// Registers the device kinds "greeks" (the boards of `ctx`, never null, and
// its store's answer cache) and "tquotes" (the contracts asked for in
// `wanted`, never null: the registry the chain book fills) and the tape kind
// "strike_flow" with the local answerer.
void register_greeks_kinds(local::LocalAnswerer& answerer, std::shared_ptr<GreeksBoardContext> ctx,
                           std::shared_ptr<WantedContractQuotes> wanted);

}  // namespace kova
