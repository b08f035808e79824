#pragma once
// Rows of the alert engine's own stream: every accepted print goes to the
// alert engine as one batch under the alert lock.

#include <cstdint>

#include <boost/json/fwd.hpp>

#include "core/tape/store.h"

namespace kova::alerts {
struct AlertFeed;
struct AlertPrint;
}  // namespace kova::alerts

namespace kova::live {

// The engine's view of a checked print (time in ms since 1970, rounded down).
alerts::AlertPrint alert_print_of(const tape::FeedPrint& print);

// Notes the prints the gateway left out (`skipped`, for the subscription's
// "symbols") and feeds every row that reads as a print; true when a rule
// fired. `now_mono_ms` stamps the engine's last print.
bool alert_rows_from_feed(alerts::AlertFeed& feed, const boost::json::object& params,
                          const boost::json::array& rows, uint64_t skipped, int64_t now_mono_ms);

}  // namespace kova::live
