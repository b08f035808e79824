#pragma once
// The Gamma Shift pane: where an underlying's gamma levels sat through the
// session and across days, from the platform's shift answer, with a live
// tail the device works out from the stable chain and the greeks board.
// Reads, parsing, the live computation and the number texts are plain
// functions; the view assembles them every frame.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/fwd.hpp>

#include "core/shift/shift_answer.h"
#include "core/local/local_answer.h"
#include "native/src/tool/entry_tool.h"

namespace kova {
struct GreeksBoard;
struct GreeksRow;
}

namespace kova::tools::gamma_shift {

inline constexpr std::string_view kToolId = "gamma-shift";

// The stable chain's contract keys, in row order: what the seeded read's
// computation works from.
struct ShiftChainKeys {
  std::vector<uint64_t> keys;
};

// The model of the seeded greeks read.
struct ShiftLiveLevels {
  ShiftLevelSet front;
  ShiftLevelSet week;
  int64_t as_of_ms = 0;
};

// The shift read of the pane's parameters (days 1/5/10/20, else 5; scope
// week, else front; a session of 10 digits and hyphens, else latest).
ReadRequest gamma_shift_path(const ReadParams& params);
// Shift read, stable chain, greeks board, seeded greeks read.
std::vector<ReadRequest> gamma_shift_reads(const ReadParams& params);
ParsedAnswer gamma_shift_parse_answer(std::string_view path, const boost::json::value& body);

ShiftLevelSet level_set_of_contracts(const std::vector<const GreeksRow*>& contracts, double price, int64_t today);
std::optional<local::LocalAnswer> gamma_shift_live_levels(const local::LocalAnswer& model, const GreeksBoard& board);

// Net GEX in billions with 2 decimals; spot and gamma flip with 2; others
// whole when whole or from 1000 up, else 2; the en dash when absent.
std::string level_value_text(std::optional<double> v, size_t key);
// "0", or "+"/"−" and the magnitude as `level_value_text` writes it.
std::string signed_change_text(std::optional<double> c, size_t key);

// The shown flags of levels 0..8 from "lv" (spot always), and the "lv"
// value after toggling level `key` (1..8).
std::array<bool, kShiftPointLevels> shown_levels(std::string_view lv);
std::string toggled_levels(const std::array<bool, kShiftPointLevels>& shown, size_t key);

// The live point of the session when the live levels are today's (the
// answer's session) and between 09:30:00 and 16:10:59 New York.
std::optional<GammaShiftPoint> live_point(const ShiftLiveLevels& live, std::string_view session, bool week,
                                          std::optional<double> live_quote);

ToolElement gamma_shift_view(const ViewCtx& ctx);

std::unique_ptr<Tool> make(const ToolEntry& entry);

}  // namespace kova::tools::gamma_shift
