#include "core/diag/utc_text.h"

#include <fmt/format.h>

#include "core/time/int_math.h"
#include "core/time/market_calendar.h"
#include "platform/clock.h"

namespace kova::utc_text_detail {

struct UtcParts {
  int64_t year;
  unsigned month, day, hour, minute, second, millis;
};

using time_math::floor_div;

UtcParts split_utc_ms(int64_t ms) {
  const int64_t secs = floor_div(ms, 1000);
  const auto millis = static_cast<unsigned>(ms - secs * 1000);
  const int64_t days = floor_div(secs, 86400);
  const auto sod = static_cast<unsigned>(secs - days * 86400);
  const CivilDate date = civil_from_days(days);
  return {date.year,
          static_cast<unsigned>(date.month),
          static_cast<unsigned>(date.day),
          sod / 3600,
          (sod / 60) % 60,
          sod % 60,
          millis};
}

}  // namespace kova::utc_text_detail

namespace kova {

std::string format_utc_ms(int64_t ms) {
  const auto p = utc_text_detail::split_utc_ms(ms);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}Z", p.year, p.month, p.day, p.hour,
                     p.minute, p.second);
}

std::string format_utc_ms_millis(int64_t ms) {
  const auto p = utc_text_detail::split_utc_ms(ms);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:03}Z", p.year, p.month, p.day, p.hour,
                     p.minute, p.second, p.millis);
}

int64_t utc_now_ms() {
  const int64_t ms = system_clock().wall_ms();
  return ms < 0 ? 0 : ms;
}

}  // namespace kova
