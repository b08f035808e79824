#pragma once
// Where a pane's numbers come from and how fresh they are: the source kind
// of a read path, the title bar's source chips with their explanations, the
// status badge and its diagnostic chip table. The pane's tool is asked for
// its reads and feeds once per frame (`PaneAsks`), and every piece of the
// title bar reads that one answer.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/market/pane_freshness.h"
#include "native/src/shell/shell_view.h"

namespace kova {

// What the pane's tool answered this frame.
struct PaneAsks {
  std::string tool_id;
  std::vector<ReadRequest> reads;  // reads_with_answers
  std::vector<ReadRequest> extra;  // extra_reads
  std::vector<LiveFeedRequest> feeds;
};
// Asks the pane's tool once; none without a tool.
std::optional<PaneAsks> ask_pane(const ShellState& state, const ShellPane& pane);

// The reads and the extra reads without repeated (path, interval) pairs.
std::vector<ReadRequest> merge_read_lists(const PaneAsks& asks);

// ---- Source chips ----

enum class ChipSourceKind : uint8_t {
  LiveTape = 0,
  StreamTape = 1,
  StoredSnapshots = 2,
  StableChain = 3,
  LegacyFeed = 4,
  FuturesFeedLevels = 5,
  ConsolidatedLevels = 6,
  CryptoLevels = 7,
  AutoLevels = 8,
  DeviceLevels = 9,
  Platform = 10,
};

std::optional<ChipSourceKind> pane_source_path(std::string_view path);
std::string_view chip_source_label(ChipSourceKind kind, bool arabic);
std::string_view chip_source_short_label(ChipSourceKind kind, bool arabic);
std::string_view chip_source_explanation(ChipSourceKind kind, bool arabic);

// "{} s" below 120 s, "{} min" below 2 h, else "{} h", from whole seconds
// (rounded); English units in both languages.
std::string chip_age_text(int64_t ms);

struct SourceChip {
  ChipSourceKind kind = ChipSourceKind::Platform;
  std::optional<std::string> path;
  std::string text;
  std::string explanation;
  ui::Color colour;
};
// One entry per source kind the pane reads, live tape kinds first.
std::vector<SourceChip> pane_source_entries(const ShellState& state, const PaneAsks& asks);
// A chip's text with short labels: the short label and the age part.
std::string short_chip_text(const SourceChip& chip, bool arabic);
// The chips row (at most `max_chips`, then "+N") under one tooltip; none
// without sources of a known kind.
std::optional<ShellElement> pane_source_chips(const ShellState& state, const PaneAsks& asks,
                                              std::size_t max_chips, bool short_labels);

// ---- Status badge ----

struct PaneSources {
  std::vector<SourceState> statuses;
  int64_t now_ms = 0;
};
PaneSources collect_pane_sources(const ShellState& state, const ShellPane& pane,
                                 const PaneAsks& asks);
bool pane_reads_device_tape(const PaneAsks& asks);
// (refresh interval s, age s) of each answered "/api/" or "push:" read.
std::vector<std::pair<uint64_t, double>> pane_read_ages(const ShellState& state,
                                                        const PaneAsks& asks, int64_t now_ms);

// The input a staleness record is about ("tape", "price", ...).
std::string_view staleness_input_name(SourceKind kind, bool arabic);

// What the badge shows, as drawn; none: no badge.
struct BadgeFace {
  std::string text;
  std::string english;  // the text in English, for the diagnostic chip table
  std::optional<std::string> hint;
  ui::Color colour;
  bool boxed = false;
  float fill_alpha = 0;
  std::optional<uint8_t> state;  // a staleness state 0-3
  SourceKind kind = SourceKind::tape;
};
std::optional<BadgeFace> pane_badge_face(const ShellState& state, const ShellPane& pane,
                                         const PaneAsks& asks);
// The badge element; records and logs it while diagnostics are on.
std::optional<ShellElement> pane_status_badge(const ShellState& state, const ShellPane& pane,
                                              const PaneAsks& asks);

// The diagnostic chip table: chip label -> (badge text, time recorded).
std::map<std::string, std::pair<std::string, int64_t>> pane_chip_table();
void clear_pane_chip_table();
// Control characters and line breaks removed, for a diagnostic line.
std::string diag_safe_text(std::string_view text);

}  // namespace kova
