#pragma once
// The shape in which platform answers travel: an immutable JSON document
// shared between the fetching thread, caches and readers.

#include <memory>
#include <string>

#include <boost/json/fwd.hpp>

#include "platform/error.h"

namespace kova {

class Clock;

namespace client {

using JsonDoc = std::shared_ptr<const boost::json::value>;

// A document, or the user-facing error text in Error::text.
using JsonResult = Result<JsonDoc>;

// The sentinel with which a platform call reports a refused access token.
inline constexpr std::string_view kRefusedToken = "401";

// The clock the clients read for caches and session ages (process-wide; tests
// install a ManualClock, nullptr restores the system clock).
void set_client_clock(Clock* clock);
Clock& client_clock();

}  // namespace client
}  // namespace kova
