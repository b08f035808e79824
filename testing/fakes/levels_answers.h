#pragma once
// The data API's answers to the gamma panes' reads for tests and benchmarks,
// around the shared synthetic day's first ticker (near 6,000): the
// IV-tracking indicator (numeric texts, a ticker text as "underlying", no
// "gex" when asked), levels answers (consolidated with members and AM
// monthlies, futures with "volume_date", stale) and gamma-shift answers
// (sessions of points, level moves, by-session closes, refusals).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kova::testing {

// The IV-tracking indicator answer: "underlying" is the ticker text, the
// figures numeric texts, `strikes` profile rows 5 apart around the spot;
// without gex the answer has no price ("No data for this symbol.").
std::string iv_tracking_answer(double spot, int strikes = 40, bool with_gex = true);

enum class LevelsForm : uint8_t { consolidated, futures, stale };
// A levels answer of one group "all" with a 40-row profile around `spot`:
// consolidated (members SPX price-only, ES 63 %, NDX stale; AM monthlies
// waiting), futures (ES root, "volume_date"), or a stale futures answer.
std::string levels_answer(LevelsForm form, double spot);

// A gamma-shift answer: `sessions` sessions of `points` readings each, five
// minutes apart from 09:30 New York (EST dates in February), the newest named
// `latest`; its summary, three level moves and every session's close.
std::string gamma_shift_answer(int sessions, int points, std::string_view latest = "2025-02-20");
// An "ok": false answer with the error code (none when empty).
std::string gamma_shift_refusal(std::string_view error);

// The answer a gamma pane's platform read gets, by the path's prefix; none
// for a path it does not serve.
std::optional<std::string> levels_fake_answer(std::string_view path);

}  // namespace kova::testing
