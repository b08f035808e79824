#pragma once
// The one reader of the time texts stamped on chain and level documents.

#include <cstdint>
#include <optional>
#include <string_view>

namespace kova {

// Epoch ms of a time text: an ISO-8601 UTC time, or its first 19 bytes
// ("YYYY-MM-DDThh:mm:ss") with an optional fraction and then nothing (taken
// as UTC), "Z" or a numeric offset "+hh:mm"/"-hh:mm" (applied). Any other
// suffix (a zone name) gives none.
std::optional<int64_t> timestamp_text_ms(std::string_view text);

}  // namespace kova
