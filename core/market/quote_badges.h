#pragma once
// The short badge beside a price and the longer note that names its source,
// in English or Arabic. Pure functions of a quote and the time now.

#include <cstdint>
#include <optional>
#include <string>

#include "core/market/symbol_quote.h"

namespace kova {

// "CLOSE · {date}" for a close quote (bare "CLOSE" when the date does not
// read); nothing for any other source.
std::optional<std::string> close_quote_badge(const SymbolQuote& quote, bool arabic);

// Nothing for a live quote; else the close badge, the update rhythm
// ("UPDATES every 6 s") while a stale quote is within its rhythm, or a state
// word with the price's New York "HH:MM".
std::optional<std::string> quote_state_badge(const SymbolQuote& quote, int64_t now_ms,
                                             bool arabic);

// The quote's own note, or its source sentence with state, time and age.
std::string price_source_note(const SymbolQuote& quote, int64_t now_ms, bool arabic);

// The source sentence of a source name ("no price yet" for unknown names).
std::string_view price_source_sentence(std::string_view source, bool arabic);

// True when the quote gives a note: its own, or a known source sentence.
bool quote_gives_note(const SymbolQuote& quote);

}  // namespace kova
