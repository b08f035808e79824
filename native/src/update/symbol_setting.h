#pragma once
// The underlying chooser's suggestions, the symbol a chooser pick or a symbol
// field sets on a pane and its colour-linked panes, the member's recent
// symbols, and the futures roots of recently worked families.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/src/app/app.h"
#include "native/src/app/message.h"

namespace kova {

struct DeviceLevelsStore;

namespace tape {
struct TapeStore;
}


// The key the member's recent symbols are kept under: the member key of the
// email, and that of the empty text when signed out.
std::string recent_symbols_key(std::string_view email);

// The chooser's lines for `query`, in list order (at most 14, or 52 for an
// empty query). `tape` is none while the tape store is not ready.
std::vector<Suggestion> underlying_suggestions(const App& app, std::string_view query,
                                               const tape::TapeStore* tape);

// The text a chooser commit sets: a clicked suggestion as it is, else the
// suggestion at the chooser's selected index (none past the end).
std::optional<std::string> chooser_pick(const std::optional<Suggestion>& clicked, const App& app,
                                        const ChooserState& chooser, const tape::TapeStore* tape);

// Sets `text` (trimmed, upper-cased, root-mapped) on the pane, on every pane
// sharing its link colour whose tool takes a symbol (or has no tool yet), and
// at the front of the member's recent symbols. An invalid symbol changes
// nothing. Returns whether it was set; the caller runs the read planner.
bool set_pane_symbol(App& app, WindowId window, PaneId pane, std::string_view text);

// Puts the futures root of the symbol's family at the front of the recent
// roots (at most 16, no repeats). Symbols of no family, or of a family without
// futures (the crypto ones), change nothing.
void note_recent_futures_root(DeviceLevelsStore& store, std::string_view symbol);
// A copy of the recent futures roots, most recent first.
std::vector<std::string> recent_futures_roots(DeviceLevelsStore& store);

}  // namespace kova
