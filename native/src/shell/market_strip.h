#pragma once
// The market strip of the top bar: one chip per strip symbol with its price,
// change, source and freshness; pressing it opens the editor where the list
// is typed; during a replay a note stands in its place.
#include <optional>
#include <string>
#include <string_view>

#include "native/src/shell/shell_view.h"

namespace kova {

inline constexpr std::size_t kStripEditChars = 80;

// The editor's message for typed text: its first 80 characters (none closes).
ShellMsg strip_edit_message(std::optional<std::string_view> text);

// "{:.2}" from 10 up, else "{:.4}"; "–" without a price.
std::string strip_price_text(const std::optional<SymbolQuote>& quote);
// "+0.00%" / "-1.50%": a value that is not negative gets "+".
std::string strip_change_text(double change_pct);

// What one chip shows, as drawn.
struct StripChipFace {
  std::string symbol;
  std::string price;
  bool live = false;
  std::optional<std::string> change;
  ui::Color change_colour;
  std::optional<std::string> tag;       // "link" / "ref"
  std::optional<std::string> age;       // the age, or the state badge
  ui::Color age_colour;
  std::optional<std::string> trailer;   // "every {} s" or "STALE"
  ui::Color trailer_colour;
  std::string note;                     // the hint
  float flash = 0;                      // 0..1
  ui::Color flash_colour;
};
StripChipFace strip_chip_face(const ChromeFacts& facts, std::string_view symbol, bool arabic);

ShellElement market_strip(const ShellState& state, bool arabic);

}  // namespace kova
