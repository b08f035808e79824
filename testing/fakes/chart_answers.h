#pragma once
// The data API's chart answers for tests and benchmarks, built around the
// shared synthetic day (its first ticker trades near 6,000, its ETF near a
// tenth of it): 5-minute and daily equity bars (the daily ones also under
// "&ref=scale"), levels answers of every mode, and the stable lite chain;
// plus routes that serve them by their query.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "testing/http_server.h"

namespace kova::testing {

// The regular session of `day` (a New York day number) as 5-minute bars of
// `symbol`: 78 bars from 09:30 (the first `count` of them), a seeded walk
// from `start`; `t` in seconds.
std::string chart_5m_bars_answer(int64_t day, double start, uint64_t seed = 1, int count = 78);

// Daily bars of the `days` trading days up to and including `last_day`
// (weekends left out), closes walking from `start`.
std::string chart_daily_bars_answer(int64_t last_day, int days, double start, uint64_t seed = 1);

// A levels answer of `mode` ("auto", "consolidated", "futures", "rth",
// "crypto") around `spot`: an "all" and a "0dte" group with every level,
// secondary markers on the "gamma" walls rule; "client" answers with the
// client-path flag only; "refused" with the platform's refusal `code`.
std::string chart_levels_answer(std::string_view mode, double spot, std::string_view code = "");

// The stable lite chain of `root` around `spot`: two expiries from `day`,
// strikes every 5 within 30 of the price, both rights.
std::string chart_stable_lite_chain(std::string_view root, int64_t day, double spot);

// Serves "/api/historical/equity-bars" (5m and 1d, SPX near 6,000, SPY
// near 600, any other symbol near 100), "/api/levels" (by mode) and
// "/api/accumulated-data" on `api` for the session of `day`. With `now_ms`,
// the 5-minute answers hold only the bars begun before it, as a live server's.
void route_chart_answers(HttpServer& api, int64_t day, std::function<int64_t()> now_ms = {});

}  // namespace kova::testing
