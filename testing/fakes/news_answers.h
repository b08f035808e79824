#pragma once
// The data API's market climate and news feed answers for tests, benchmarks
// and screenshots: a full climate answer and feeds of any length in either
// language, with every impact, topics, currency lists and source items.
#include <cstddef>
#include <cstdint>
#include <string>

namespace kova::testing {

// A full climate answer: a "stressed" regime with 6 reasons, a contango term
// shape, 8 tape members (one with no previous close) and all 9 volatility
// indices plus one the pane does not show.
std::string climate_full_answer();

// `count` headlines, newest first, one every 17 minutes back from `newest`
// (seconds), with "as_of" at `newest`. Item i: impact cycles high, medium,
// data-release, normal; topic through six known topics and "" (every 7th);
// every 3rd has a summary, every 4th two currencies, every 9th is a source
// text. Arabic headlines when `arabic`.
std::string news_feed_answer(size_t count, int64_t newest, bool arabic);

}  // namespace kova::testing
