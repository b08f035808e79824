#pragma once
// What may move the market, read from the chart-layers answer: economic
// events, the followed figure's statements and earnings, as one list in time
// order; and the news-risk gauge of the top cards. Nothing fails: what does
// not read is left out or falls back as stated.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/json/fwd.hpp>

#include "toolkit/graphics/geometry.h"

namespace kova::tools::realtime_gex {

// A string trimmed of white space, a number in its plain written form,
// anything else (or null) empty.
std::string json_value_text(const boost::json::value* value);

// "#RRGGBB" (or a nine-byte form whose last two are ignored), trimmed;
// opaque. None otherwise.
std::optional<ui::Color> parse_hex_colour(std::string_view text);

// The text itself when it has at most `n` characters, else its first n − 1
// characters and "…".
std::string ellipsize_chars(std::string_view text, size_t n);

enum class LayerKind : uint8_t { Event = 0, Statement = 1, Earnings = 2 };

// One item of the chart layers.
struct GexLayerEvent {
  std::string title;
  std::vector<std::string> lines;
  std::vector<std::pair<std::string, int8_t>> assets;  // +1 up, −1 down
  int64_t ts_ms = 0;
  ui::Color color;
  double risk = 0;  // statements: 0..1
  LayerKind kind = LayerKind::Event;
  uint8_t impact = 1;  // 1 low, 2 medium, 3 high
};

// Events, statements, earnings (in that reading order), stably sorted by time.
std::vector<GexLayerEvent> gex_events_overlay(const boost::json::value& answer, bool arabic);

struct NewsRiskGauge {
  enum class State : uint8_t { None, Text, Reading };
  State state = State::None;
  int64_t reading = 0;
  std::string label;
  ui::Color color = ui::Color::rgb8(255, 183, 77);
  std::optional<std::string> climate;    // the regime label
  std::optional<std::string> reference;  // the reference price, two decimals
  std::optional<std::string> next_title;
  int64_t next_ms = 0;
};

// The gauge, regime, reference price and next important non-statement item
// after `now_ms` (highest impact, earliest first).
NewsRiskGauge read_news_risk_gauge(const boost::json::value& answer, const std::vector<GexLayerEvent>& items,
                                   int64_t now_ms, bool arabic);

}  // namespace kova::tools::realtime_gex
