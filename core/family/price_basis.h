#pragma once
// The price basis of a pane ticker (live, estimated from the family's
// futures, last close, or stale) with the sentence that tells the member
// which, and the small price and date formatters the level texts share.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kova {

// The pane ticker's own quote, as the caller reads it from the quote hub.
struct TickerPrice {
  std::optional<double> price;
  std::optional<std::string> close_date;  // "YYYY-MM-DD" of the last regular-session close
  double close = 0;
  int64_t close_ms = 0;
  double age_s = 0;
  bool live = false;            // a current, not stale price exists
  bool from_reference = false;  // the price is the device's own reference level
};

// The quote of the family's futures.
struct FuturesReference {
  std::optional<double> settle;  // prior settlement, when the last close is one
  std::string symbol;
  double price = 0;
  double age_s = 0;
  bool live = false;
};

struct CloseRelation {
  std::string close_date;
  std::string reference_symbol;
  std::string futures_root;
  double close_ratio = 0;  // ticker close / futures settle
  double settle = 0;
  int64_t close_ms = 0;
};

struct PriceBasis {
  std::string words;  // the sentence for the member
  std::string state;  // "live", "estimate", "close" or "stale"
  double price = 0;
  double age_s = 0;
};

// 5 decimals below 5 in magnitude, else 2 decimals with "," thousands
// groups (6,012.50; -1,234.50).
std::string format_price_adaptive(double x);

// "Tue 14 Oct" (Arabic names when asked); none for an unreadable date.
std::optional<std::string> short_date_label(std::string_view date, bool arabic);

// 18:00 New York of the New York day holding `t_ms` (the offset of that
// instant is used for the whole day).
int64_t ny_1800_of_day_ms(int64_t t_ms);

// The close-to-settle relation of an option member and its family's futures,
// valid only outside the regular session, after the futures session that
// follows the close has begun, within 5 days of the close, with a sane ratio
// and futures move. None at the first failed test.
std::optional<CloseRelation> family_relation_at(std::string_view ticker, const TickerPrice& own,
                                                const std::optional<FuturesReference>& reference,
                                                int64_t now_ms);

// The basis that holds now, in order: live, estimate from the futures, last
// close, stale price; none when there is no price at all.
std::optional<PriceBasis> family_price_relation(std::string_view ticker, const TickerPrice& own,
                                                const std::optional<FuturesReference>& reference,
                                                int64_t now_ms, bool arabic);

// True during the regular US session (09:30 to 16:00 New York, 13:00 on half
// days) of a trading day.
bool in_regular_session(int64_t now_ms);

}  // namespace kova
