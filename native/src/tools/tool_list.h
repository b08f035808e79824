#pragma once
// The tools built so far: one line each, `X(id, folder)`, where the folder
// tools/<folder>/ defines `kova::tools::<folder>::make`. An entry of the
// registry without a line here is served by the "not available yet" tool.
// Adding a tool is its folder plus one line here.
#define KOVA_BUILT_TOOLS(X) \
  X("trade-links", trade_links)         \
  X("market-climate", market_climate)   \
  X("news-feed", news_feed)             \
  X("economic-calendar", economic_calendar) \
  X("live-chart", live_chart)           \
  X("gamma-levels", gamma_levels)       \
  X("gamma-shift", gamma_shift)         \
  X("detailed-options", detailed_options) \
  X("realtime-gex", realtime_gex)
