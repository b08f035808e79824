#pragma once
// Where a pane's dealer gamma levels come from: the level-source choice, the
// choices a ticker's family offers, the platform read path of a choice, and
// the short texts that name a source to the member.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/levels/levels_answer.h"
#include "platform/error.h"

namespace kova {

enum class LevelSource : uint8_t {
  Auto = 0,
  Consolidated = 1,
  RthChain = 2,
  Futures = 3,
  Crypto = 4,
};

// The word sent and reported: "auto", "consolidated", "rth", "futures", "crypto".
std::string_view level_source_word(LevelSource source);

// A source word as a setting or a request gives it: trimmed, ASCII case
// ignored; "all", "merged", "consolidated" give Consolidated; "rth", "chain"
// RthChain; "future", "futures" Futures; "btc", "crypto", "bitcoin" Crypto;
// any other word (also "auto" and the empty text) Auto.
LevelSource parse_level_source(std::string_view word);

// The platform read path "/api/levels?symbol=...&mode=...&dte=..." of a
// source, with the symbol percent-encoded; none when the source asks for
// nothing (the regular-hours chain of an option member); or an English
// refusal when the ticker's family lacks that source. `expiry_set` is
// "0dte", "weekly" or anything else for "all" (compared exactly).
Result<std::optional<std::string>> levels_request_path(std::string_view ticker, LevelSource source,
                                                       std::string_view expiry_set);

// The sources a ticker offers, in picker order; always starts with Auto.
std::vector<LevelSource> level_sources_for_symbol(std::string_view ticker);

// "SPY · S&P 500 — options: ES options (futures), SPX/SPY/XSP"; none when
// the ticker has no family.
std::optional<std::string> family_option_sources_text(std::string_view ticker, bool arabic);

// The badge over a platform levels answer ("CONSOLIDATED · SPX+ES · 14:30Z").
std::string family_source_badge(const LevelsAnswer& answer, bool arabic);

// The notice shown while the futures market is closed (weekend, or the daily
// 17:00-18:00 New York break) for tickers served from futures; none when
// open or when it does not apply. Market holidays are not considered.
std::optional<std::string> futures_closed_notice(std::string_view ticker, bool source_is_futures,
                                                 int64_t now_ms, bool arabic);

}  // namespace kova
