#pragma once
// The desk layout file, layout.json: the member's workspace between runs (the
// interface language, the current desk's windows with their pane trees, the
// named desks, the current desk's name, the recent underlyings per member and
// the stable chain choice). One reader and one writer for the whole file.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/text/bilingual.h"
#include "platform/error.h"

namespace kova {

// One pane: tool id (kept as read, even when no tool has that id), underlying,
// text parameters and link group (0 alone; 1-4 the link colours).
struct PaneSpec {
  std::string tool;
  std::string symbol;
  std::map<std::string, std::string> params;
  uint8_t link = 0;
  bool operator==(const PaneSpec&) const = default;
};

struct Tree;

// An inner node: `horizontal` true puts `a` above `b`, false `a` left of `b`;
// `ratio` is the share of `a`. `parts` holds exactly a and b.
struct SplitSpec {
  bool horizontal = false;
  float ratio = 0.5f;
  std::vector<Tree> parts;
  bool operator==(const SplitSpec&) const;
};

// A window's pane tree.
struct Tree {
  std::variant<PaneSpec, SplitSpec> node;
  bool operator==(const Tree&) const = default;
};

Tree pane_tree(PaneSpec pane);
Tree split_tree(bool horizontal, float ratio, Tree a, Tree b);

// One window of a desk, in logical pixels; no position when x or y is absent.
struct WinSpec {
  std::optional<float> x;
  std::optional<float> y;
  float w = 0;
  float h = 0;
  Tree tree;
  bool operator==(const WinSpec&) const = default;
};

// One named desk.
struct Setup {
  std::string name;
  std::vector<WinSpec> windows;
  bool operator==(const Setup&) const = default;
};

// The stable chain panel's choice; `every` is the refresh period in seconds
// (0: only on fetch).
struct Choice {
  std::string underlyings = "SPX";
  std::string expiry = "nearest";
  std::string strikes = "20";
  uint32_t every = 0;
  bool operator==(const Choice&) const = default;
};

// The whole file.
struct Saved {
  Lang lang = Lang::en;  // stored as "ar" or "en"; any other text reads as English
  std::vector<WinSpec> last;
  std::vector<Setup> setups;
  std::string desk;
  std::map<std::string, std::vector<std::string>> recent;  // member key -> symbols, newest first
  Choice chain;
  bool operator==(const Saved&) const = default;
};

Choice default_chain_choice();

// Reads the file's text. Every key is optional except the required ones
// (`w`, `h`, `tree` of a window; `tool` of a pane; `name` and `windows` of a
// desk; the four keys of a split) and unknown keys are skipped. Any fault
// anywhere (not JSON, a repeated key, a wrong type, a missing required key, a
// `kind` other than exactly "Pane" or "Split", `link` outside 0-255, `every`
// outside 0-4294967295, nesting deeper than 128) fails the whole text with
// one error (kind parse) naming the place, e.g.
//   "last[0].tree.b: missing key \"ratio\"". No partial record is returned.
Result<Saved> layout_from_json(std::string_view text);

// The file's text: two-space indentation, keys in the fixed order (lang, last,
// setups, desk when not empty, recent when not empty, chain; x, y, w, h, tree;
// kind first, then tool, symbol, params when not empty, link when not 0, or
// horizontal, ratio, a, b), 32-bit floats in their shortest form with a
// fraction part (0.58, 1360.0). A position that is absent or not finite is
// written null. A ratio that is not finite is written 0.5, and a size that is
// not finite as the nearest window limit (480-7680 wide, 320-4320 high; 1000 x
// 680 when it is not a number), so the file always reads back. Never fails.
std::string layout_to_json(const Saved& saved);

// Number of panes (leaves) in all windows of `last`.
std::size_t count_last_panes(const Saved& saved);
std::size_t count_tree_panes(const Tree& tree);

}  // namespace kova
