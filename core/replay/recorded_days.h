#pragma once
// Which recent days the platform recorded: the manifests of eight days
// (tomorrow down to six days ago, New York days) are fetched at once and
// checked; each day with at least one usable minute becomes a
// `RecordedDay`. Blocking: runs on a worker, never on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "core/replay/manifest.h"
#include "platform/clock.h"

namespace kova::replay {

inline constexpr uint64_t kManifestLimit = 4'194'304;

// A failed platform read: the HTTP status (0 when there was none) and the
// client's text ("No connection to the platform.", "The server answered
// 404.", ...).
struct FetchFailure {
  uint16_t status = 0;
  std::string text;
};

// A GET of a platform path (already encoded) with a body limit, as the
// terminal's platform client makes it with the member's token.
using FetchBytes =
    std::function<tl::expected<std::string, FetchFailure>(std::string_view path, uint64_t limit)>;

struct RecordedDay {
  std::shared_ptr<const DayManifest> manifest;
  uint64_t rows = 0;
  int64_t start_ms = 0;
  int64_t end_ms = 0;
};

// One day's step: the manifest's answer turned into a day, nothing (no
// usable minute), or the error text of that day.
tl::expected<std::optional<RecordedDay>, std::string> recorded_day_from(
    std::string_view asked_day, std::string_view body);

// The days newest first, or a failure text: "401" when any day was refused
// with 401, else the text of the oldest failing day when no day was listed.
tl::expected<std::vector<RecordedDay>, std::string> list_recorded_minutes(const FetchBytes& fetch,
                                                                         Clock& clock);

}  // namespace kova::replay
