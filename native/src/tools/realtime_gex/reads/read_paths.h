#pragma once
// The GEX workspace's read paths that depend on the symbol, the pane
// settings and the clocks: option roots, the price-bar read, the range
// setting's expiry, the device print and strike-flow reads. Pure functions
// of their inputs; the clocks come in a `GexClocks` so a replay and the wall
// clock never mix.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "native/src/tool/tool.h"

namespace kova::tools::realtime_gex {

// The three clocks of the reads: the wall clock (IV history, range expiry,
// price bars), the pane clock `now_ms` (a replay's while one runs) and the
// New York day of the tape in use, when it has one.
struct GexClocks {
  int64_t wall_s = 0;
  int64_t now_ms = 0;
  std::optional<int64_t> tape_day;
};
GexClocks gex_clocks(const ReadParams& params);

// The New York day number of a UTC second (the workspace's offset rule).
int64_t gex_ny_day(int64_t utc_s);
// The pane clock's New York day (`now_ms`).
int64_t gex_now_day(const GexClocks& clocks);
// 09:30 New York of a day number, in epoch ms.
int64_t gex_session_open_ms(int64_t day);

// The option roots of a ticker: root ("SPX" → "SPXW") and roots ("SPXW,SPX").
struct OptionRoots {
  std::string root;
  std::string roots;
  friend bool operator==(const OptionRoots&, const OptionRoots&) = default;
};
OptionRoots lane_option_roots(std::string_view ticker);

// A futures, CFD, FX or crypto member (no option chain of its own).
bool gex_non_option_member(std::string_view symbol);

// The expiry of the range setting: none for `range` "week"; else the
// earliest of `expiry_days` not before today (New York day of `wall_s`),
// today when there is none, as "YYYY-MM-DD".
std::optional<std::string> gex_range_expiry(const PaneParams* params, std::span<const std::optional<int64_t>> expiry_days,
                                            int64_t wall_s);

// The price-bar read of `tf` and `zolder` for the ETF proxy of the symbol.
ReadRequest gex_price_bars_path(const ReadParams& params, int64_t wall_s);

// "core:prints" of each root since the session's open (the tape's day, else
// the pane clock's), with the range's expiry; none for a non-option member.
std::vector<ReadRequest> device_print_reads(std::string_view symbol, const std::optional<std::string>& expiry,
                                            const GexClocks& clocks);

// "core:strike_flow" of the roots over 09:30-16:00 of the session day;
// expiry "all" unless `expiry` reads as a date; none for a non-option member.
std::optional<ReadRequest> strike_flow_read(std::string_view symbol, const std::optional<std::string>& expiry,
                                            const GexClocks& clocks);

}  // namespace kova::tools::realtime_gex
