#pragma once
// Secondary wall markers of levels answers whose walls are chosen by gamma.
// The markers shown last for the same answer key are kept in one process-wide
// cache so that a marker stays on screen under looser limits than create it.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "core/levels/levels_answer.h"

namespace kova {

// Fills `call_marker` and `put_marker` of every group from the group's
// profile, the answer's spot and the markers stored under the key
// "source_symbol|mode|price_of|dte"; stores the new pair under that key (also
// when both are absent). Callers apply it only when `walls_rule` is exactly
// "gamma". Thread-safe: one lock, held per group, never nested.
void apply_gamma_walls_rule(LevelsAnswer& answer);

// The most keys the cache holds; storing a new key when full empties it first.
inline constexpr size_t wall_marker_cache_limit = 200;

using WallMarkerPair = std::pair<std::optional<SecondaryMarker>, std::optional<SecondaryMarker>>;

// Inspection and reset of the cache, for tests and diagnostics.
size_t wall_marker_cache_size();
std::optional<WallMarkerPair> wall_marker_cache_get(const std::string& key);
void wall_marker_cache_store(const std::string& key, const WallMarkerPair& pair);
void wall_marker_cache_clear();

}  // namespace kova
