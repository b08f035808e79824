#pragma once
// A flow source's fallback: the flow buckets of the last session from the
// 5-minute history bundle, labelled with that session's day.

#include <cstdint>

#include "core/playground/data/source_reader.h"
#include "platform/clock.h"

namespace kova::playground {

// Reads the symbol's "flow" rows of the last 7 New York days (one request of
// up to 1000 rows), keeps the newest session's rows as t, bought, sold, net,
// prints, resampled to `bucket_ms` when that is above 5 minutes (a budget of
// its own on `clock`). Fails with "the whole market is not in the bundle",
// the request's or the reader's error, "not in the bundle" (a status other
// than 200), "no session in the bundle", or a table or resampling error.
// Blocks for the reader's answer; runs on a read worker.
ReaderResult<SourceRead> fetch_bundle_source(SourceReader& reader, const SourceArgs& args, int64_t bucket_ms,
                                             const Clock& clock);

}  // namespace kova::playground
