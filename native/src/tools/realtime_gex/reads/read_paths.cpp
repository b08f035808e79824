#include "native/src/tools/realtime_gex/reads/read_paths.h"

#include <charconv>

#include "core/chart/etf_proxy.h"
#include "core/family/families.h"
#include "core/text/symbol_text.h"
#include "core/time/date_text.h"
#include "core/time/gex_dates.h"
#include "core/time/market_calendar.h"
#include "native/src/charts/chart_sources.h"

namespace kova::tools::realtime_gex {

namespace {

int64_t gex_floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

// "+"-optional digits as an unsigned 32-bit number; 1 otherwise; kept in 1..16.
int64_t gex_zolder_windows(std::string_view z) {
  if (!z.empty() && z.front() == '+') z.remove_prefix(1);
  uint32_t n = 0;
  const auto [end, ec] = std::from_chars(z.data(), z.data() + z.size(), n);
  if (z.empty() || ec != std::errc() || end != z.data() + z.size()) return 1;
  return n == 0 ? 1 : n > 16 ? 16 : n;
}

}  // namespace

GexClocks gex_clocks(const ReadParams& params) {
  GexClocks c;
  c.wall_s = params.wall_s();
  c.now_ms = charts::chart_now_ms(params.chart_sources);
  if (const std::optional<HeldTapeDay> held = charts::chart_held_tape_day(params.chart_sources))
    c.tape_day = held->day;
  return c;
}

int64_t gex_ny_day(int64_t utc_s) { return gex_floor_div(utc_s + gex_ny_utc_offset(utc_s), 86'400); }

int64_t gex_now_day(const GexClocks& clocks) {
  const int64_t s = gex_floor_div(clocks.now_ms, 1000);
  return gex_floor_div(s + ny_utc_offset(s), 86'400);
}

int64_t gex_session_open_ms(int64_t day) {
  const int64_t standard = ny_utc_offset(day * 86'400 + 18'000) == -18'000 ? 3'600'000 : 0;
  return day * 86'400'000 + 48'600'000 + standard;
}

OptionRoots lane_option_roots(std::string_view ticker) {
  while (!ticker.empty() && ticker.front() == '$') ticker.remove_prefix(1);
  while (ticker.size() >= 2 && ticker.substr(ticker.size() - 2) == ".X") ticker.remove_suffix(2);
  const std::string u = to_upper_text(ticker);
  OptionRoots out;
  out.root = u == "SPX" ? "SPXW" : u == "NDX" ? "NDXP" : u == "RUT" ? "RUTW" : u;
  std::string base = out.root;
  if (out.root == "SPXW") base = "SPX";
  else if (out.root == "NDXP") base = "NDX";
  else if (out.root == "RUTW") base = "RUT";
  else if (out.root == "VIXW") base = "VIX";
  out.roots = base == out.root ? out.root : out.root + "," + base;
  return out;
}

bool gex_non_option_member(std::string_view symbol) { return is_non_option_member(symbol); }

std::optional<std::string> gex_range_expiry(const PaneParams* params,
                                            std::span<const std::optional<int64_t>> expiry_days, int64_t wall_s) {
  if (params) {
    const auto it = params->find("range");
    if (it != params->end() && it->second == "week") return std::nullopt;
  }
  const int64_t today = gex_ny_day(wall_s);
  std::optional<int64_t> best;
  for (const std::optional<int64_t>& d : expiry_days)
    if (d && *d >= today && (!best || *d < *best)) best = *d;
  return day_text(best.value_or(today));
}

ReadRequest gex_price_bars_path(const ReadParams& params, int64_t wall_s) {
  std::string_view tf = params.param("tf");
  if (tf != "D" && tf != "15m" && tf != "1m" && tf != "5m" && tf != "1h") tf = "5m";
  const int64_t days = tf == "D" ? 400 : tf == "1h" ? 60 : tf == "15m" ? 20 : tf == "1m" ? 3 : 7;
  const std::string_view zolder = params.param("zolder");
  const int64_t windows = params.params && params.params->count("zolder") ? gex_zolder_windows(zolder) : 1;
  const int64_t from = gex_ny_day(wall_s) - days * windows;
  std::string path = "/api/historical/equity-bars?symbol=" + chart::etf_proxy_symbol(params.symbol) +
                     "&interval=" + std::string(tf == "D" ? "1d" : tf) + "&from=" + day_text(from);
  return ReadRequest{std::move(path), tf == "D" ? 300u : 40u};
}

std::vector<ReadRequest> device_print_reads(std::string_view symbol, const std::optional<std::string>& expiry,
                                            const GexClocks& clocks) {
  std::vector<ReadRequest> out;
  if (gex_non_option_member(symbol)) return out;
  const OptionRoots roots = lane_option_roots(symbol);
  if (roots.roots.empty()) return out;
  const int64_t day = clocks.tape_day.value_or(gex_now_day(clocks));
  const std::string tail = (expiry ? "&expiry=" + *expiry : std::string()) + "&from=" +
                           std::to_string(gex_session_open_ms(day)) + "&n=4000&min=1000";
  std::string_view rest = roots.roots;
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    const std::string_view root = rest.substr(0, comma);
    out.push_back({"core:prints?symbol=" + std::string(root) + tail, 5});
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  return out;
}

std::optional<ReadRequest> strike_flow_read(std::string_view symbol, const std::optional<std::string>& expiry,
                                            const GexClocks& clocks) {
  if (gex_non_option_member(symbol)) return std::nullopt;
  const int64_t day = clocks.tape_day.value_or(gex_now_day(clocks));
  const OptionRoots roots = lane_option_roots(symbol);
  const int64_t open = gex_session_open_ms(day);
  const std::string exp = expiry && parse_date_epoch_day(*expiry) ? *expiry : std::string("all");
  return ReadRequest{"core:strike_flow?symbol=" + roots.root + "&roots=" + roots.roots + "&expiry=" + exp +
                         "&from=" + std::to_string(open) + "&to=" + std::to_string(open + 23'400'000) + "&raw=1",
                     5};
}

}  // namespace kova::tools::realtime_gex
