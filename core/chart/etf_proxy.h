#pragma once
// The cash indexes drawn from their ETFs (SPX from SPY, NDX from QQQ, RUT from
// IWM) and put on the index's scale with a factor: index price ~ factor x ETF
// price. Which ETF stands for a symbol, the daily-bar paths and their reader,
// the family's fixed ratio, the choice of the factor, the notice when none can
// be had, and the builder of candles from price points. Pure; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/json/fwd.hpp>

namespace kova::chart {

struct PricePoint {
  int64_t t_ms = 0;
  double price = 0;
  friend bool operator==(const PricePoint&, const PricePoint&) = default;
};

struct DailyClose {
  int64_t day = 0;  // New York day number
  double close = 0;
  friend bool operator==(const DailyClose&, const DailyClose&) = default;
};

struct Candle {
  int64_t t_ms = 0;  // bucket start
  double open = 0, high = 0, low = 0, close = 0;
  friend bool operator==(const Candle&, const Candle&) = default;
};

enum class EtfScaleStatus : uint8_t { NotFromEtf = 0, Found = 1, None = 2 };
enum class EtfScaleSource : uint8_t { Live = 0, Close = 1, Known = 2 };

struct EtfScale {
  EtfScaleStatus status = EtfScaleStatus::None;
  EtfScaleSource source = EtfScaleSource::Live;  // when found
  double factor = 0;                             // when found: finite, > 0
  friend bool operator==(const EtfScale&, const EtfScale&) = default;
};

struct FixedRatio {
  double ratio = 0;
  double band = 0;
};

// How the symbol's official close is matched against the ETF's bars.
enum class CloseMatch : uint8_t { None = 0, LatestBar = 1, RthBarOfDay = 2 };

struct EtfScaleInputs {
  std::optional<double> live_price;
  std::optional<double> known_relation;
  double official_close = 0;
  CloseMatch close_match = CloseMatch::None;
  int64_t close_day = 0;
};

// The symbol cleaned as the ETF map reads it: trimmed, leading "$" and
// trailing ".X" (exact case) removed, ASCII letters upper-cased.
std::string etf_clean_symbol(std::string_view symbol);
// "SPX", "SPXW", "XSP" give "SPY"; "NDX", "NDXP" "QQQ"; "RUT", "RUTW" "IWM";
// any other symbol its cleaned self.
std::string etf_proxy_symbol(std::string_view symbol);
bool bars_come_from_etf(std::string_view symbol);
// The index of a weekly root ("SPXW" gives "SPX", "NDXP" "NDX", "RUTW" "RUT",
// "VIXW" "VIX"); any other root as it is.
std::string_view index_of_weekly_root(std::string_view root);

// The daily-bar paths of the symbol and of its ETF, from `day`; none when
// the symbol's bars are its own.
std::optional<std::pair<std::string, std::string>> etf_scale_bars_path(std::string_view symbol, int64_t day);

// A bars answer's daily closes, ascending by day, the first close of a day kept.
std::vector<DailyClose> parse_bars_answer(const boost::json::value& answer);

std::optional<FixedRatio> etf_price_ratio(std::string_view symbol);

// The price of the newest point of `day` inside 09:30-16:00 New York with a
// price above 0; else the newest of that day above 0 at any time; else none.
std::optional<double> last_rth_bar_on_day(const std::vector<PricePoint>& points, int64_t day);

EtfScale etf_bar_scale(std::string_view symbol, std::optional<PricePoint> etf_latest,
                       const std::vector<PricePoint>& etf_points, const EtfScaleInputs& inputs, int64_t now_ms);

std::string no_candles_notice(std::string_view symbol, bool arabic);

// Candles of `width_ms` buckets from the points with a finite price above 0,
// ordered by time (stable); none for a width of 0 or less.
std::vector<Candle> prices_to_candles(std::vector<PricePoint> points, int64_t width_ms);

}  // namespace kova::chart
