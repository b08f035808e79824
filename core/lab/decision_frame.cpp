#include "core/lab/decision_frame.h"

#include <algorithm>

#include "core/time/market_calendar.h"

namespace kova::lab {

std::string_view data_block_name(DataBlock block) {
  switch (block) {
    case DataBlock::bars: return "Bars";
    case DataBlock::front: return "Front";
    case DataBlock::week: return "Week";
    case DataBlock::month: return "Month";
    case DataBlock::flow: return "Flow";
  }
  return "Bars";
}

bool DecisionFrame::has_source(DataBlock b) const {
  return std::find(sources.begin(), sources.end(), b) != sources.end();
}

const FrameColumn* DecisionFrame::find(std::string_view name) const {
  auto it = columns.find(name);
  return it == columns.end() ? nullptr : &it->second;
}

NyDayMinute ny_day_minute(int64_t utc_ms) {
  constexpr int64_t kDayMs = 86'400'000;
  const int64_t s = utc_ms >= 0 ? utc_ms / 1000 : -((-utc_ms + 999) / 1000);
  const int64_t local = utc_ms + ny_utc_offset(s) * 1000;
  int64_t day = local / kDayMs;
  if (local % kDayMs < 0) --day;
  return {day, (local - day * kDayMs) / 60'000};
}

}  // namespace kova::lab
