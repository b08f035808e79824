#pragma once
// What a pane built on an option chain says about the chain: the summary of
// a chain answer (when it was taken, the underlying prices its rows carry,
// the price put-call parity implies), the warnings drawn from it (old, taken
// while the market was closed, mixed stamps, away from parity or from the
// price now), the badge and status texts, and the greeks provenance line in
// both languages. Pure: the clock, the quote and the session are arguments.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/fwd.hpp>

namespace kova {
struct GreeksBoard;
}

namespace kova::chainnote {

// "{:.1f} s old" below a minute, else "{} min old" (Arabic forms); a
// negative age reads 0.0 s.
std::string age_old_text(int64_t age_ms, bool arabic);

// The Arabic of the five fixed reasons why live values are missing; any
// other text, and every English call, unchanged.
std::string localize_missing_reason(std::string_view reason, bool arabic);

// One warning of a chain. Kinds: 1 age (`ms`), 2 taken while the market was
// closed (`ms` the time), 3 mixed stamps (`a` the spread %), 4 against
// parity (`a` chain price, `b` parity, `c` %), 5 against the value now
// (`a` chain price, `b` value, `c` %; `flag` set: the value is the
// reference level); any other: no time.
struct ChainStamp {
  uint8_t kind = 0;
  uint8_t flag = 0;
  int64_t ms = 0;
  double a = 0, b = 0, c = 0;
};

std::string chain_stamp_note(const ChainStamp& stamp, bool arabic);

struct ChainSummary {
  std::optional<int64_t> time;
  std::optional<double> parity_price;
  std::string stamp_text;
  double chain_price = 0;
  double min_price = 0;
  double max_price = 0;
};

// The next row's underlying price from `rows[at]` on (rows without one are
// passed over; `at` moves past the row read); none when exhausted.
std::optional<double> row_underlying_price(const boost::json::value* rows, size_t count, size_t& at);
// The next leg's key ("+5000C", "-4950.5P") from `rows[at]` on.
std::optional<std::string> trading_call_leg_key(const boost::json::value* rows, size_t count, size_t& at);

ChainSummary parse_chain_rows(const boost::json::value& answer);

// The quote of the pane's symbol as the warnings use it: only a live one
// (state 0) counts.
struct FreshnessQuote {
  double price = 0;
  uint8_t state = 0;
  bool reference = false;  // the source is the device's reference level
};

struct ChainFreshness {
  std::optional<int64_t> time;
  std::vector<ChainStamp> warnings;
  int64_t now_ms = 0;
};

ChainFreshness chain_freshness_marks(const ChainSummary& summary, int64_t now_ms,
                                     const std::optional<FreshnessQuote>& quote);

// "HH:MM" in New York when both fall on one New York date, else
// "YYYY-MM-DD HH:MM".
std::string format_stamp_ny(int64_t t_ms, int64_t reference_ms);

// The stamp alone, or with " · CLOSED" / " · STALE" when warned.
std::string chain_freshness_badge(const ChainFreshness& f, bool arabic);

// The chain's status text; none when the greeks provenance line stands in
// its place (a live board for a live pane, or no warning at all).
std::optional<std::string> chain_status_text(const GreeksBoard* board, bool live,
                                             const ChainFreshness& f, bool arabic);

// ---- the greeks provenance line ----

struct ProvenanceInputs {
  int64_t now_ms = 0;                     // system clock
  std::optional<int64_t> price_time_ms;   // the ticker's recorded price provenance time
  std::optional<std::string> arabic_price_note;  // of the current quote, Arabic
  bool regular_session_now = false;       // US regular session, trading day
  bool replay_shown = false;
  // Monotonic ns of the draw; with `record_draw` the live form counts the
  // draw in the greeks draw statistics the "greeks-tick" worker reports.
  int64_t mono_ns = 0;
  bool record_draw = false;
};

struct ProvenanceText {
  std::string header;
  uint8_t rgb[3] = {0, 0, 0};
  std::optional<std::string> tooltip;  // light grey body; none in the snapshot form
};

inline constexpr uint8_t kTealRgb[3] = {77, 208, 196};
inline constexpr uint8_t kOrangeRgb[3] = {255, 152, 0};
inline constexpr uint8_t kLightRedRgb[3] = {255, 138, 133};
inline constexpr uint8_t kAmberRgb[3] = {255, 183, 77};

ProvenanceText greeks_provenance_text(const GreeksBoard* board, bool live, std::string_view snapshot_stamp,
                                      bool arabic, const ProvenanceInputs& in);

}  // namespace kova::chainnote

namespace kova::chainnote {
// Whether `ms` falls in the US regular session of a trading day (New York
// 09:30 to 16:00, 13:00 on an early-close day).
bool in_us_regular_session(int64_t ms);
}  // namespace kova::chainnote
