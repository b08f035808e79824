#pragma once
// How fresh a pane's figures are: the sources a pane depends on, the source
// that is most behind (the 2000 ms rule), whether the pane's market is open,
// and the chip and note texts in both languages. Pure functions; the callers
// copy what they need of the stores and hand it in.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace boost::json {
class value;
}

namespace kova {

enum class SourceKind : uint8_t {
  tape = 0,
  price = 1,
  greeks = 2,
  chain_snapshot = 3,
  stream = 4,
  second_feed = 5,
  platform_levels = 6,
  platform = 7,
  today_so_far = 8,
  futures_book = 9,
};

std::string_view source_kind_label(SourceKind kind, bool arabic);

// One source of a pane. `held`: 0 waiting, 1 held with `time`, any other
// value held without a usable time (counted as just arrived).
struct SourceState {
  uint8_t held = 0;
  int64_t time = 0;
  int64_t interval_ms = 0;
  SourceKind kind = SourceKind::platform;
};

// Same kind and interval, and equal times when both are held with a time.
bool same_source(const SourceState& a, const SourceState& b);

// `state`: 0 live, 1 behind, 2 stale, 3 waiting, 255 no sources. `age_known`
// is false when the deciding source's time lies so far back that its age does
// not fit (the "never" sentinel): such a source is stale with no age.
struct PaneStaleness {
  int64_t age_ms = 0;
  int64_t interval_ms = 0;
  SourceKind kind = SourceKind::platform;
  uint8_t state = 255;
  bool age_known = true;
};

PaneStaleness pane_staleness(const std::vector<SourceState>& sources, int64_t now_ms);

// `market`: 0 not judged by market hours, 1 open, 2 closed. `state` 0-3 as in
// `PaneStaleness`, 4 no sources, 6 market closed (with `held` and
// `last_time` of the newest arrival).
struct PaneChip {
  uint8_t market = 0;
  PaneStaleness staleness;
  uint8_t state = 4;
  uint8_t held = 0;
  int64_t last_time = 0;
};

// The chip of a pane: judged by the US stock market while it is open, else by
// the symbol's own market (futures-family members by their futures hours;
// other symbols closed unless ES trades and the pane reads levels).
PaneChip pane_chip_state(std::string_view symbol, const std::vector<std::string>& read_paths,
                         const std::vector<SourceState>& sources, bool us_market_open,
                         int64_t now_ms);

// Reads that never count as sources (sessions, expiry lists, history...).
bool is_reference_read_path(std::string_view path);

// The canonical ticker of the first `symbol`, `underlyings` or `underlying`
// value of a read path's query; none when empty.
std::optional<std::string> path_list_values(std::string_view path);

// One counted read of a pane.
struct CountedRead {
  std::string path;
  int64_t interval_s = 0;
};

// What a greeks read finds held for a ticker.
struct GreeksHeld {
  enum Kind : uint8_t { nothing, device, chain_snapshot } kind = nothing;
  uint8_t held = 1;  // the chain snapshot's own held state
  int64_t time = 0;
  int64_t interval_ms = 0;  // device greeks: the options feed's rhythm when over 2000
};

struct PaneSourcesContext {
  bool tape_has_day = false;
  int64_t tape_newest_ms = 0;
  bool stream_known = false;
  int64_t stream_ms = 0;
  bool filling = false;  // today's figures still being filled
  std::function<GreeksHeld(std::string_view ticker)> greeks;
  std::function<std::optional<int64_t>(std::string_view path)> answer_time;
  // The expected refresh of a device levels read, and whether any of the
  // pane's device levels reads has its levels ready.
  std::function<int64_t(std::string_view path)> levels_interval_ms;
  std::function<bool(std::string_view path)> device_levels_ready;
};

std::vector<SourceState> pane_sources_status(const std::vector<CountedRead>& reads,
                                             bool has_live_feeds, const PaneSourcesContext& ctx);

// "LIVE · 1.9 s", "EVERY 5 s · 7.4 s · price", "STALE · 12 s · tape",
// "FILLING TODAY…", "WAITING · chain snapshot" and the Arabic forms.
std::string staleness_badge_text(const PaneStaleness& s, bool arabic);

// "Market closed · last at HH:MM NY" / Arabic.
std::string market_closed_last_badge(int64_t t_ms, bool arabic);

// "{prefix} {TEXT} {mode}", mode "auto" when absent.
std::string chip_label_upper(std::string_view prefix, std::string_view text,
                             std::optional<std::string_view> mode);

// Why the second feed shows no fresh numbers, both languages in one text.
// `stamp_ms` is the answer's trades_as_of / as_of when it held one.
std::string source_freshness_note(int64_t now_ms, std::optional<int64_t> stamp_ms);

// The stamp of a second-feed answer: its top-level `trades_as_of` when that is
// a text holding an ISO-8601 time, else its `as_of` under the same rule.
std::optional<int64_t> second_feed_stamp_ms(const boost::json::value& answer);

}  // namespace kova
