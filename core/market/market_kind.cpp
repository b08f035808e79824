#include "core/market/market_kind.h"

#include <algorithm>
#include <array>
#include <cctype>

#include <fmt/format.h>

#include "core/family/families.h"
#include "core/ticker/canonical_ticker.h"
#include "core/time/int_math.h"
#include "core/time/market_calendar.h"

namespace kova {

namespace {

using time_math::floor_div;
using time_math::floor_mod;

constexpr std::array<std::string_view, 12> kIndexRoots = {
    "SPX", "NDX", "RUT", "XSP", "VIX", "DJX", "OEX", "XEO", "SPXW", "NDXP", "RUTW", "VIXW"};
constexpr std::array<std::string_view, 24> kEtfRoots = {
    "SPY", "QQQ", "IWM", "DIA", "GLD", "SLV", "TLT", "HYG", "XLF", "XLE", "XLK", "XLV",
    "XLI", "XLP", "XLU", "XLY", "EEM", "EFA", "FXI", "SMH", "KRE", "USO", "VXX", "ARKK"};

// New York day number and seconds of day of a UTC second.
struct NyClock {
  int64_t day = 0;
  int64_t tod = 0;
};

NyClock ny_clock_of(int64_t utc_s) {
  int64_t local = utc_s + ny_utc_offset(utc_s);
  return {floor_div(local, 86400), floor_mod(local, 86400)};
}

bool is_weekend_day(int64_t day) {
  int wd = weekday_of_day(day);
  return wd == 0 || wd == 6;
}

// The weekday market holidays on which the futures exchange also stays shut all
// day: New Year's Day, Good Friday and Christmas (as observed).
bool futures_full_closure(int64_t day) {
  if (is_weekend_day(day) || is_us_trading_day(day)) return false;
  CivilDate d = civil_from_days(day);
  if (d.month == 1 && d.day <= 2) return true;
  if (d.month == 12 && d.day >= 24) return true;
  return (d.month == 3 || d.month == 4) && weekday_of_day(day) == 5;
}

constexpr int64_t kFuturesEvening = 18 * 3600;
constexpr int64_t kFuturesBreak = 17 * 3600;
constexpr int64_t kFuturesHalfClose = 13 * 3600 + 15 * 60;
constexpr int64_t kHolidayClose = 13 * 3600;
constexpr int64_t kFxRoll = 17 * 3600;

MarketState open_state() { return {"open", true, true}; }

MarketState futures_state(int64_t t_ms) {
  NyClock t = ny_clock_of(floor_div(t_ms, 1000));
  bool evening = t.tod >= kFuturesEvening;
  int64_t trading_day = evening ? t.day + 1 : t.day;
  if (is_weekend_day(trading_day)) return {"weekend", false, false};
  if (futures_full_closure(trading_day)) return {"holiday", false, false};
  if (evening) return open_state();
  bool friday = weekday_of_day(t.day) == 5;
  if (is_us_half_day(t.day)) {
    if (t.tod < kFuturesHalfClose) return open_state();
    return {friday ? "weekend" : "holiday", false, false};
  }
  if (is_us_trading_day(t.day)) {
    if (t.tod < kFuturesBreak) return open_state();
    return {friday ? "weekend" : "futures_break", false, false};
  }
  if (t.tod < kHolidayClose) return open_state();
  return {friday ? "weekend" : "holiday", false, false};
}

MarketState fx_state(int64_t t_ms) {
  NyClock t = ny_clock_of(floor_div(t_ms, 1000));
  int64_t trading_day = t.tod >= kFxRoll ? t.day + 1 : t.day;
  if (is_weekend_day(trading_day)) return {"weekend", false, false};
  CivilDate d = civil_from_days(trading_day);
  if ((d.month == 12 && d.day == 25) || (d.month == 1 && d.day == 1))
    return {"holiday", false, false};
  return open_state();
}

MarketState us_state(int64_t t_ms, Overnight overnight) {
  SessionState s = session_state_key(t_ms, overnight);
  return {s.key, s.trading, s.regular};
}

std::string trim_upper(std::string_view text) {
  size_t b = 0;
  size_t e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  std::string out(text.substr(b, e - b));
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool in_table(std::string_view text, auto const& table) {
  return std::find(table.begin(), table.end(), text) != table.end();
}

}  // namespace

UnderlyingClass underlying_class(std::string_view root) {
  if (in_table(root, kIndexRoots)) return UnderlyingClass::Index;
  if (in_table(root, kEtfRoots)) return UnderlyingClass::Etf;
  return UnderlyingClass::Stock;
}

std::string_view underlying_class_name(std::string_view class_text, std::string_view root) {
  if (class_text == "etf" || class_text == "stock" || class_text == "index") return class_text;
  switch (underlying_class(root)) {
    case UnderlyingClass::Index: return "index";
    case UnderlyingClass::Etf: return "etf";
    case UnderlyingClass::Stock: break;
  }
  static constexpr std::array<std::string_view, 61> kListedFunds{
      "AGG",  "ARKF", "ARKG", "ARKK", "ARKQ", "ARKW", "BND",  "DIA",  "DRAM", "EEM",  "EFA",
      "EMB",  "FAS",  "FAZ",  "HYG",  "IEF",  "IWM",  "LQD",  "PDBC", "QQQ",  "SDOW", "SHY",
      "SMDD", "SPXU", "SPY",  "SQQQ", "TBT",  "TIP",  "TLT",  "TMF",  "TMV",  "TNA",  "TQQQ",
      "TZA",  "UDOW", "UMDD", "UPRO", "VDC",  "VDE",  "VEA",  "VFH",  "VGT",  "VHT",  "VIG",
      "VOO",  "VT",   "VTI",  "VTV",  "VUG",  "VWO",  "VXUS", "VYM",  "XLB",  "XLE",  "XLF",
      "XLI",  "XLK",  "XLP",  "XLRE", "XLU",  "XLV"};
  return in_table(root, kListedFunds) ? "etf" : "stock";
}

MarketClass market_kind_of_symbol(std::string_view symbol) {
  std::string upper = trim_upper(symbol);
  FamilyLookup found = family_of_ticker(upper);
  if (found.family != nullptr) {
    switch (found.kind) {
      case MemberKind::Futures: return MarketClass::Futures;
      case MemberKind::Cfd: return MarketClass::Cfd;
      case MemberKind::Fx: return MarketClass::Fx;
      case MemberKind::Crypto: return MarketClass::Crypto;
      case MemberKind::Options: break;
    }
  }
  if (upper.ends_with(".CFD")) return MarketClass::Cfd;
  if (found.ticker == "SOL" || found.ticker == "XRP") return MarketClass::Crypto;
  return underlying_class(found.ticker) == UnderlyingClass::Index ? MarketClass::UsIndex
                                                                  : MarketClass::UsEquity;
}

MarketState market_state_for_kind(MarketClass kind, int64_t t_ms) {
  switch (kind) {
    case MarketClass::UsIndex: return us_state(t_ms, Overnight::included);
    case MarketClass::UsEquity: return us_state(t_ms, Overnight::excluded);
    case MarketClass::Futures:
    case MarketClass::Cfd: return futures_state(t_ms);
    case MarketClass::Fx: return fx_state(t_ms);
    case MarketClass::Crypto: return open_state();
  }
  return open_state();
}

int64_t last_session_day(int64_t t_ms) {
  NyClock t = ny_clock_of(floor_div(t_ms, 1000));
  int64_t day = t.day;
  if (t.tod < 34200 || !is_us_trading_day(day)) --day;
  // A trading day occurs within every stretch of two weeks; the bound keeps a
  // calendar without holidays (years outside 1-9999) from looping far.
  for (int i = 0; i < 30 && !is_us_trading_day(day); ++i) --day;
  return day;
}

SymbolMarket symbol_market_kind(std::string_view symbol) {
  std::string c = canonical_ticker(symbol);
  if (c.size() > 3) return c.ends_with(".CFD") ? SymbolMarket::Cfd : SymbolMarket::UsEquity;
  if (c.size() == 3) {
    if (c == "RTY") return SymbolMarket::Futures;
    if (c == "BTC" || c == "ETH" || c == "SOL" || c == "XRP") return SymbolMarket::Crypto;
    return SymbolMarket::UsEquity;
  }
  if (c.size() == 2) {
    static constexpr std::array<std::string_view, 15> kRoots = {
        "ES", "NQ", "YM", "GC", "SI", "HG", "CL", "NG", "ZN", "6E", "6B", "6A", "6J", "6C", "6S"};
    return in_table(std::string_view(c), kRoots) ? SymbolMarket::Futures : SymbolMarket::UsEquity;
  }
  return SymbolMarket::UsEquity;
}

MarketState symbol_session_state(std::string_view symbol, int64_t t_ms) {
  switch (symbol_market_kind(symbol)) {
    case SymbolMarket::Crypto: return open_state();
    case SymbolMarket::UsEquity: {
      bool index = underlying_class(canonical_ticker(symbol)) == UnderlyingClass::Index;
      return us_state(t_ms, index ? Overnight::included : Overnight::excluded);
    }
    case SymbolMarket::Cfd:
      return market_kind_of_symbol(symbol) == MarketClass::Fx ? fx_state(t_ms)
                                                               : futures_state(t_ms);
    case SymbolMarket::Futures: return futures_state(t_ms);
  }
  return open_state();
}

MarketStateLabel market_state_label(int64_t utc_s, bool arabic) {
  constexpr float kTeal[4] = {77 / 255.0f, 208 / 255.0f, 196 / 255.0f, 1};
  constexpr float kGrey[4] = {149 / 255.0f, 152 / 255.0f, 161 / 255.0f, 1};
  auto make = [](std::string_view text, const float (&c)[4]) {
    MarketStateLabel out;
    out.text = text;
    std::copy(c, c + 4, out.rgba);
    return out;
  };
  NyClock t = ny_clock_of(utc_s);
  bool trading = is_us_trading_day(t.day);
  if (!trading && !is_weekend_day(t.day))
    return make(arabic ? "عطلة · مغلق" : "HOLIDAY · CLOSED", kGrey);
  int64_t close = is_us_half_day(t.day) ? 46800 : 57600;
  if (trading && t.tod >= 34200 && t.tod < close)
    return make(arabic ? "السوق مفتوح" : "MARKET OPEN", kTeal);
  return make(arabic ? "السوق مغلق" : "MARKET CLOSED", kGrey);
}

std::string age_ago_text(int64_t age_ms, bool arabic) {
  int64_t age = std::max<int64_t>(age_ms, 0);
  if (age < 60'000) return fmt::format(fmt::runtime(arabic ? "قبل {} ث" : "{} s ago"), age / 1000);
  if (age < 3'600'000) return fmt::format(fmt::runtime(arabic ? "قبل {} د" : "{} min ago"), age / 60'000);
  return fmt::format(fmt::runtime(arabic ? "قبل {} س" : "{} h ago"), age / 3'600'000);
}

NyWallTime ny_wall_time(int64_t utc_ms) {
  NyClock t = ny_clock_of(floor_div(utc_ms, 1000));
  return {t.day, t.tod};
}

int64_t ny_wall_instant_ms(int64_t day, int64_t tod) {
  int64_t local = day * 86400 + tod;
  return (local - ny_utc_offset(local + 18000)) * 1000;
}

int64_t day_open_ms(int64_t tape_day) {
  int64_t five_utc = tape_day * 86400 + 18000;
  int64_t midnight_utc = ny_utc_offset(five_utc) == -18000 ? five_utc : tape_day * 86400 + 14400;
  return midnight_utc * 1000 + 34'200'000;
}

}  // namespace kova
