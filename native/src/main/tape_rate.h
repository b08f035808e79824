#pragma once
// The status bar's tape print-rate meter.
#include <cstdint>
#include <optional>
#include <utility>

#include "native/src/app/app.h"

namespace kova {

// One sample of the tape's print count (and one more figure) taken at `now`;
// nothing changes without a sample. The first sample only records; later ones
// add a rate (prints per second, never divided by less than 0.2 s; 0 when the
// count went down), keep the last 60 rates and 4 samples, and smooth over the
// kept samples once they span more than 0.2 s.
void tape_rate_sample(TapeRate& meter, std::optional<std::pair<uint64_t, uint64_t>> sample, Instant now);

}  // namespace kova
