#include "core/playground/data/source_catalogue.h"

#include <array>

namespace kova::playground {

namespace {

using K = SourceArgKind;

constexpr std::string_view kBarSteps[] = {"1m", "5m", "15m", "30m", "1h"};
constexpr std::string_view kLevelModes[] = {"auto", "consolidated", "rth", "futures", "crypto"};
constexpr std::string_view kLevelDte[] = {"all", "0dte", "weekly"};
constexpr std::string_view kLevelParts[] = {"summary", "by_strike"};
constexpr std::string_view kFlowSteps[] = {"1m", "5m", "15m", "30m", "60m"};
constexpr std::string_view kStrikeExpiries[] = {"nearest", "0dte", "1dte", "weekly", "monthly"};
constexpr std::string_view kStrikeWindows[] = {"5m", "15m", "60m", "session", "day"};
constexpr std::string_view kGreekExpiries[] = {"nearest", "0dte"};
constexpr std::string_view kIvParts[] = {"now", "history"};
constexpr std::string_view kSummaryWindows[] = {"1m", "5m", "15m", "60m", "session", "day"};
constexpr std::string_view kCalendarDays[] = {"today", "tomorrow"};
constexpr std::string_view kCalendarParts[] = {"events", "earnings"};
constexpr std::string_view kDatasets[] = {"bars", "options", "flow", "ladder"};
constexpr std::string_view kBuckets[] = {"front", "week", "month", "all"};

constexpr SourceArg kQuoteArgs[] = {{K::symbol, "symbol", true}};
constexpr SourceArg kBarsArgs[] = {{K::symbol, "symbol", true}, {K::choice, "step", false, kBarSteps}};
constexpr SourceArg kLevelsArgs[] = {{K::symbol, "symbol", true},
                                     {K::choice, "mode", false, kLevelModes},
                                     {K::choice, "dte", false, kLevelDte},
                                     {K::choice, "part", false, kLevelParts}};
constexpr SourceArg kFlowArgs[] = {{K::symbol, "symbol", false},
                                   {K::choice, "step", false, kFlowSteps},
                                   {K::integer, "minutes", false, {}, 5, 390}};
constexpr SourceArg kStrikesArgs[] = {{K::symbol, "symbol", true},
                                      {K::choice, "expiry", false, kStrikeExpiries},
                                      {K::choice, "window", false, kStrikeWindows},
                                      {K::integer, "strikes", false, {}, 4, 40}};
constexpr SourceArg kGreeksArgs[] = {{K::symbol, "symbol", true},
                                     {K::choice, "expiry", false, kGreekExpiries},
                                     {K::integer, "strikes", false, {}, 4, 40}};
constexpr SourceArg kIvArgs[] = {{K::symbol, "symbol", true}, {K::choice, "part", false, kIvParts}};
constexpr SourceArg kPaceArgs[] = {{K::symbol, "symbol", false}};
constexpr SourceArg kSummaryArgs[] = {{K::symbols, "symbols", false},
                                      {K::choice, "window", false, kSummaryWindows}};
constexpr SourceArg kCalendarArgs[] = {{K::choice, "day", false, kCalendarDays},
                                       {K::choice, "part", false, kCalendarParts}};
constexpr SourceArg kBacktestArgs[] = {{K::choice, "dataset", true, kDatasets},
                                       {K::symbol, "symbol", true},
                                       {K::date, "from", true},
                                       {K::date, "to", false},
                                       {K::choice, "bucket", false, kBuckets},
                                       {K::fields, "fields", false}};

constexpr std::array<SourceCatalogueEntry, 11> kDataSources = {{
    {kQuoteArgs,
     "the latest price of one underlying: 1 row: price, bid, ask, change, change_pct, age_s, "
     "state (text), source (text). Live.",
     SourceKind::quote},
    {kBarsArgs,
     "intraday OHLC bars of the recent sessions (stocks/ETFs from the platform's bars; futures, "
     "CFDs, FX and crypto from the device's own price record): t, open, high, low, close, volume. "
     "step 5m by default. SPX here is drawn on the SPY scale: for SPX history use backtest bars.",
     SourceKind::bars},
    {kLevelsArgs,
     "gamma levels as the gamma panes compute them: part summary (default) = 1 row: call_wall, "
     "put_wall, gamma_flip, zero_gamma, net_gex, regime (text), price; part by_strike = strike, "
     "net_gex, call_oi, put_oi (20 strikes near the price). mode like the panes (auto default); "
     "converted onto the symbol's price. Live.",
     SourceKind::levels},
    {kFlowArgs,
     "the US equity options tape held on the device, per time bucket: t, bought, sold, net, "
     "prints (premium in USD; bought = at the ask, sold = at the bid). symbol absent = the whole "
     "market. step 5m, minutes 390 by default. Futures/CFD symbols have no equity tape: use the "
     "family's ETF (XAUUSD -> GLD, US500 -> SPY, USTEC -> QQQ). Live.",
     SourceKind::flow},
    {kStrikesArgs,
     "flow per strike from the device's tape: strike, calls_bought_premium, calls_sold_premium, "
     "calls_net_premium, calls_contracts_bought, calls_contracts_sold, puts_… the same, "
     "at_reference (1 at the strike nearest the reference level). Live.",
     SourceKind::strikes},
    {kGreeksArgs,
     "live greeks of one expiry per strike: strike, call_iv, call_delta, call_gamma, call_vega, "
     "call_decay, call_oi, call_vol, call_gex, put_… the same (iv in percent). Live.",
     SourceKind::greeks},
    {kIvArgs,
     "implied volatility: part now (default) = 1 row: iv, iv_rank, rv, hv10, hv20, hv30 "
     "(percent); part history = t, iv, rv every 5 minutes over 3 days. Every 60 s.",
     SourceKind::iv},
    {kPaceArgs,
     "how busy the tape is now: 1 row: last_1m_prints_per_min, last_1m_premium_per_min, "
     "last_5m_…, session_average_…, last_1m_vs_session_average_premium. Live.",
     SourceKind::pace},
    {kSummaryArgs,
     "one row per symbol (up to 12; absent = the whole market): ticker, premium_bought, "
     "premium_sold, premium_net_bought_minus_sold, calls_net_premium, puts_net_premium, "
     "contracts_total, prints, sold_to_bought_premium. Live.",
     SourceKind::flow_summary},
    {kCalendarArgs,
     "economic events (time_ny, currency, impact, title, actual, forecast, previous: text) or "
     "earnings (symbol, when, eps_estimate, eps_actual) of the New York day.",
     SourceKind::calendar},
    {kBacktestArgs,
     "the member's fixed 5-minute backtest bundle (regular session), through the member's daily "
     "allowance; loaded once. bars = t, open, high, low, close, volume, vwap; options = t, spot, "
     "atm_iv, rr_25d, net_gex, gamma_flip, call_wall, put_wall … (one expiry bucket, front by "
     "default); flow = t, bought_premium, sold_premium, net_premium, …; ladder = per strike (2 "
     "days at most). from/to YYYY-MM-DD or a date_range parameter ($range.from, $range.to); at "
     "most 92 days.",
     SourceKind::backtest},
}};

constexpr std::array<std::string_view, kSourceKindCount> kKindNames = {
    "quote", "bars", "levels", "flow", "strikes", "greeks", "iv", "pace",
    "flow_summary", "calendar", "backtest", "inline"};

}  // namespace

std::span<const SourceCatalogueEntry> data_sources() { return kDataSources; }

const SourceCatalogueEntry* find_data_source(std::string_view name) {
  for (const SourceCatalogueEntry& e : kDataSources)
    if (kKindNames[static_cast<std::size_t>(e.kind)] == name) return &e;
  return nullptr;
}

std::optional<SourceKind> source_kind_by_name(std::string_view name) {
  for (std::size_t i = 0; i < kKindNames.size(); ++i)
    if (kKindNames[i] == name) return static_cast<SourceKind>(i);
  return std::nullopt;
}

std::string_view source_kind_name(SourceKind kind) {
  return kKindNames[static_cast<std::size_t>(kind)];
}

std::string_view source_origin(SourceKind kind) {
  switch (kind) {
    case SourceKind::bars:
    case SourceKind::iv:
    case SourceKind::calendar:
      return "platform";
    case SourceKind::backtest:
      return "history";
    case SourceKind::inline_rows:
      return "agent";
    default:
      return "live";
  }
}

SourceRefresh default_refresh(SourceKind kind) {
  using M = SourceRefresh::Mode;
  switch (kind) {
    case SourceKind::bars:
      return {M::every, 30};
    case SourceKind::iv:
      return {M::every, 60};
    case SourceKind::calendar:
      return {M::every, 300};
    case SourceKind::backtest:
    case SourceKind::inline_rows:
      return {M::once, 0};
    default:
      return {M::live, 0};
  }
}

std::string data_sources_topic() {
  std::string out;
  for (const SourceCatalogueEntry& e : kDataSources) {
    out += "- **";
    out += source_kind_name(e.kind);
    out += "** (";
    for (std::size_t i = 0; i < e.args.size(); ++i) {
      const SourceArg& a = e.args[i];
      if (i > 0) out += ", ";
      out += a.name;
      if (a.required) out += '*';
      out += ": ";
      switch (a.kind) {
        case K::symbol:
          out += "symbol";
          break;
        case K::symbols:
          out += "[symbols]";
          break;
        case K::date:
          out += "YYYY-MM-DD";
          break;
        case K::integer:
          out += std::to_string(a.least) + ".." + std::to_string(a.most);
          break;
        case K::choice:
          for (std::size_t c = 0; c < a.choices.size(); ++c) {
            if (c > 0) out += '|';
            out += a.choices[c];
          }
          break;
        case K::fields:
          out += "[columns]";
          break;
      }
    }
    out += "): ";
    out += e.description;
    out += '\n';
  }
  return out;
}

}  // namespace kova::playground
