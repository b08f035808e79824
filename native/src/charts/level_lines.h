#pragma once
// One vocabulary of level lines for the charts that show a symbol's option
// levels (GF, ZG, CW, PW, VGF, VMAX, VMIN and the secondary wall markers),
// the grouping of lines into near and far buckets around the price, the
// level set the device computes from its live greeks board, and the pane rows
// that choose the level source and the expiry set.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/greeks/greeks_board.h"
#include "core/levels/levels_answer.h"
#include "native/src/tool/tool.h"
#include "toolkit/graphics/geometry.h"

namespace kova::charts {

struct LevelLineSpec {
  std::optional<double> price;
  std::string_view label;
  ui::Color color;
  bool dashed = false;
};

// Rows 1-7 always (absent prices kept), then the call-side and put-side
// markers when present.
std::vector<LevelLineSpec> gamma_level_lines(const LevelGroup& set);
std::vector<LevelLineSpec> next_wall_markers(const std::optional<SecondaryMarker>& call_side,
                                             const std::optional<SecondaryMarker>& put_side);

struct LevelBucket {
  std::vector<std::string> labels;
  std::optional<std::string> note;
  double price = 0;
  ui::Color color;
  bool dashed = false;
};
struct LevelBuckets {
  std::vector<LevelBucket> near, far;
};

// Lines at the same rounded price (2 decimals from 5 up, else 5; halves away
// from zero) share a bucket; a new bucket is far when P > 0 and its distance
// from P over P exceeds `band`. Each list highest price first.
LevelBuckets level_chip_groups(const std::vector<LevelLineSpec>& lines, double price, double band);

// The device's own levels from its live greeks board.
struct DeviceLevelSet {
  LevelGroup levels;
  bool nearest_only = false;  // from the nearest expiry alone
  int64_t days_out = 0;       // to the nearest expiry
  double spot = 0;
  int64_t time_ms = 0;        // when the board's figures were computed
  bool has_volume_levels = false;
};

// None when the board has no figures or no expiry on or after its New York
// day, or (not weekly) the nearest expiry is 6 or more days out.
std::optional<DeviceLevelSet> device_level_set(const GreeksBoard& board, bool weekly);

// "/api/levels?symbol=T&mode=consolidated&dte=D&sources=rth&wait=25" every
// 20 s; none for a futures, CFD, FX or crypto member.
std::optional<ReadRequest> consolidated_rth_levels_read(std::string_view symbol, const PaneParams& params);

// The family's first regular-hours option ticker when the outcome's path
// asks for "sources=rth" and that ticker is not the symbol itself.
std::optional<std::string> rth_proxy_symbol(std::string_view symbol, std::optional<std::string_view> path);

// The light stable chain of the weekly root (60 s) and the device's live
// greeks of the canonical ticker (5 s).
std::vector<ReadRequest> device_chain_reads(std::string_view symbol);
std::string greeks_read_path(std::string_view symbol);

}  // namespace kova::charts
