#pragma once
// The cards above the GEX workspace chart: the news-risk chip row, the event
// tape and the statement card, and the event lines the chart draws. Built
// every frame from the chart-layers answer's events and gauge.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "native/src/tool/tool.h"
#include "native/src/tools/realtime_gex/chart/chart_program.h"

namespace kova::tools::realtime_gex {

// One event of the chart-layers answer as the cards read it.
struct TopCardEvent {
  uint8_t kind = 0;    // 0 economic release, 1 statement, 2 earnings
  uint8_t impact = 1;  // 1 low, 2 medium, 3 high
  int64_t ts_ms = 0;
  std::string title;
  double risk = 0;  // a statement's headline risk, 0..1
  std::vector<std::pair<std::string, uint8_t>> assets;  // 1 up, 255 down, else flat
  ui::Color colour;
};

// The gauge: state 0 text only, 1 reading, 2 none.
struct TopCardGauge {
  uint8_t state = 2;
  int64_t reading = 0;
  std::string text;
  ui::Color colour;
  std::optional<std::string> climate, theoretical, next_title;
  int64_t next_ms = 0;
  bool empty() const { return state == 2 && !climate && !theoretical && !next_title; }
};

// The chart's event lines by the `events` setting ("off", "all", else the
// high-impact releases within two hours of now).
std::vector<GexEventMark> gex_event_marks(const std::vector<TopCardEvent>& events, std::string_view setting,
                                          int64_t now_ms);

// Statement level 1..5 from its risk, gauge level from the reading.
int statement_risk_level(double risk);
int gauge_reading_level(int64_t reading);

// One chip: the label (grey, 10) and the value (11) in the chip look.
ToolElement gex_card_chip(std::string_view label, std::string_view value, ui::Color value_colour);

struct TopCardsInputs {
  const PaneParams* params = nullptr;
  Lang lang = Lang::en;
  float width = 1600, height = 1000;
  int64_t now_ms = 0;
  std::vector<TopCardEvent> events_en;     // the tape's and the marks'
  std::vector<TopCardEvent> events_local;  // in the pane's language: chips and card
  TopCardGauge gauge;
  // The event tape strip, given the English events; none leaves it out.
  std::function<std::optional<ToolElement>()> tape;
};

struct GexTopCards {
  std::vector<GexEventMark> marks;
  std::optional<ToolElement> cards;
};
GexTopCards gex_top_cards(const TopCardsInputs& in);

}  // namespace kova::tools::realtime_gex
