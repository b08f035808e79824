#pragma once
// The Stable chain strip under the top bar of a window showing a chain tool:
// what the fetch covers (underlyings, expiries, strike window), the Fetch
// button, when it last ran and what it brought, and how often it repeats.
// The texts and choices are plain functions; the view only arranges them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/src/shell/shell_view.h"

namespace kova {

inline constexpr float kStableStripHeight = 33;  // the strip; its rule makes 34

// A chip or list choice: its value and its label in each language.
struct StripChoice {
  std::string_view value;
  std::string_view english;
  std::string_view arabic;
};
const std::vector<StripChoice>& stable_expiry_chips();
const std::vector<StripChoice>& stable_strike_chips();
struct RefreshChoice {
  uint32_t seconds = 0;
  std::string_view english;
  std::string_view arabic;
};
const std::vector<RefreshChoice>& stable_refresh_choices();

// Whether the window shows the strip: some pane runs a chain tool.
bool window_shows_stable_strip(const ShellWindow& w);

// The fetch time as New York wall-clock "HH:MM:SS" (any time, also before 1970).
std::string stable_fetch_clock(int64_t fetched_at_ms);

// The status place: an error, "not fetched yet", or the fetched texts.
struct StableStatusTexts {
  enum class Kind : uint8_t { error, not_fetched, fetched };
  Kind kind = Kind::not_fetched;
  std::string text;        // error or not-fetched text; "fetched" word otherwise
  std::string time_count;  // "09:31:05 NY · 12,345"
  std::string count_word;  // "contracts[ · still filling]"
  bool filling = false;
  std::string tooltip;     // the note, after the summary for a result
};
StableStatusTexts stable_status_texts(const StableStripState& s, bool arabic);

// The strip and its rule as one element; none without a chain tool.
std::optional<ShellElement> stable_chain_strip(const ShellState& state, const ShellWindow& w);

}  // namespace kova
