#include "core/alerts/alert_engine.h"

#include <algorithm>

#include "core/time/int_math.h"
#include "core/time/market_calendar.h"

namespace kova::alerts {

AlertEngine build_alert_engine(const std::vector<Rule>& rules) {
  AlertEngine e;
  for (const Rule& r : rules)
    if (r.enabled) e.detectors.push_back(RuleDetector{r.id, r.window_secs});
  return e;
}

std::vector<AlertEvent> evaluate_rules_on_print(AlertEngine& engine, const AlertPrint& print) {
  if (engine.seen.count(print.identity)) {
    ++engine.duplicates;
    return {};
  }
  engine.seen.insert(print.identity);
  engine.seen_order.push_back(print.identity);
  if (engine.seen_order.size() > kDuplicateWindow) {
    engine.seen.erase(engine.seen_order.front());
    engine.seen_order.pop_front();
  }
  if (print.time_ms >= engine.newest_print_ms) {
    engine.newest_print_ms = print.time_ms;
    engine.day = ny_day_from_ms(print.time_ms);
  }
  for (RuleDetector& d : engine.detectors)
    if (d.incomplete_state == 1) {
      d.incomplete_state = 2;
      d.incomplete_since_ms = print.time_ms;
    }
  return {};
}

void mark_rule_incomplete(AlertEngine& engine, std::string_view rule_id, uint8_t cause, uint64_t count) {
  auto it = std::find_if(engine.detectors.begin(), engine.detectors.end(),
                         [&](const RuleDetector& d) { return d.id == rule_id; });
  if (it == engine.detectors.end()) return;
  RuleDetector& d = *it;
  const int64_t now = engine.newest_print_ms;
  const int64_t window = std::max<int64_t>(60'000, d.window_secs > 60 ? static_cast<int64_t>(d.window_secs) * 1000 : 0);
  if (d.incomplete_state == 0 || (d.incomplete_state != 1 && now - d.incomplete_since_ms >= window))
    d.skipped = 0;
  d.incomplete_state = now <= 0 ? 1 : 2;
  d.incomplete_cause = cause;
  d.incomplete_since_ms = now;
  d.skipped += count;
}

}  // namespace kova::alerts
