#include "core/alerts/alert_log.h"

#include <cstdio>

#include <boost/json.hpp>

#include "core/alerts/alert_wording.h"
#include "core/json/json.h"
#include "core/local/feed_housekeeping.h"
#include "core/time/int_math.h"
#include "core/time/market_calendar.h"

namespace kova::alerts {

namespace {

boost::json::value log_number(double v) {
  return std::isfinite(v) ? boost::json::value(v) : boost::json::value(nullptr);
}

// "2026-03-05 14:30:07 UTC".
std::string log_at_text(int64_t at_ms) {
  const int64_t s = time_math::floor_div(at_ms, 1000);
  const int64_t day = time_math::floor_div(s, 86'400);
  const int64_t sec = s - day * 86'400;
  char buf[32];
  std::snprintf(buf, sizeof buf, " %02d:%02d:%02d UTC", static_cast<int>(sec / 3600), static_cast<int>(sec / 60 % 60),
                static_cast<int>(sec % 60));
  return day_text(day) + buf;
}

int64_t log_ny_day(int64_t at_ms) { return ny_day_from_ms(at_ms); }

}  // namespace

std::string alert_log_line(const AlertEvent& e) {
  boost::json::object o;
  o["at"] = log_at_text(e.at_ms);
  o["at_ms"] = e.at_ms;
  o["author"] = author_word(e.author);
  o["cmp"] = cmp_word(e.cmp);
  if (e.contract) {
    boost::json::object c;
    c["expiry"] = e.contract->expiry;
    c["occ"] = e.contract->occ;
    c["put"] = e.put;
    c["strike"] = log_number(e.strike);
    o["contract"] = std::move(c);
  } else {
    o["contract"] = nullptr;
  }
  boost::json::object f;
  f["bought"] = log_number(e.facts.bought);
  f["contracts"] = e.facts.contracts;
  f["largest_price"] = log_number(e.facts.largest_price);
  switch (e.facts.largest_side) {
    case 0: f["largest_side"] = "bought"; break;
    case 1: f["largest_side"] = "sold"; break;
    case 2: f["largest_side"] = "mid"; break;
    default: f["largest_side"] = nullptr; break;
  }
  f["largest_size"] = e.facts.largest_size;
  f["prints"] = e.facts.prints;
  f["sold"] = log_number(e.facts.sold);
  f["span_ms"] = e.facts.span_ms;
  f["total"] = log_number(e.facts.total);
  o["facts"] = std::move(f);
  o["floor"] = e.floor_note ? log_number(*e.floor_note) : boost::json::value(nullptr);
  o["group"] = group_word(e.group);
  o["line"] = alert_line_text(e, false);
  o["lower_bound"] = e.caveat == kNoCaveat ? boost::json::value(nullptr) : boost::json::value(gap_reason_word(e.caveat));
  o["measure"] = measure_word(e.measure);
  if (e.notice) {
    boost::json::object n;
    n["line_ar"] = e.notice->line_ar;
    n["line_en"] = e.notice->line_en;
    n["why_ar"] = e.notice->why_ar;
    n["why_en"] = e.notice->why_en;
    o["notice"] = std::move(n);
  }
  if (e.replay_label) o["replay"] = *e.replay_label;
  o["rule_id"] = e.rule_id;
  o["rule_name"] = e.rule_name;
  o["threshold"] = log_number(e.threshold);
  o["ticker"] = e.ticker;
  o["value"] = log_number(e.value);
  o["why"] = alert_caveat_text(e, false);
  o["window_secs"] = e.window_secs;
  return json::write(o);
}

std::string alert_log_file_name(int64_t at_ms) { return "alerts-" + day_text(log_ny_day(at_ms)) + ".log"; }

bool alert_event_json(AlertLog& log, const AlertEvent& e) {
  if (!log.folder) return false;
  const int64_t day = log_ny_day(e.at_ms);
  if (log.day == day && log.count >= kAlertLogLinesPerDay) return false;
  if (log.day != day) {
    log.day = day;
    log.count = 0;
  }
  ++log.count;
  const std::filesystem::path file = *log.folder / alert_log_file_name(e.at_ms);
  return local::append_memory_line(file.string(), alert_log_line(e) + "\n");
}

}  // namespace kova::alerts
