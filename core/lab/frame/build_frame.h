#pragma once
// Building a study's decision frame: the bundle pulled, the bars laid on the
// New York session grid, the options buckets and the flow joined under the
// known-by-close rule, the derived features added, and the frame kept under
// its key (at most three at once).

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/lab/decision_frame.h"
#include "core/lab/frame/history_bundle.h"
#include "core/lab/lab_result.h"
#include "core/lab/lab_state.h"

namespace kova::lab {

// What the frame build reads of a study's hypothesis.
struct HypothesisSpec {
  std::string symbol;               // one symbol of the bundle
  std::vector<DataBlock> datasets;  // in the order asked
  int64_t first_day = 0;            // inclusive day numbers
  int64_t last_day = 0;
};

struct FrameHandle {
  std::shared_ptr<LoadedFrame> frame;
  std::string fingerprint;
};

inline constexpr std::size_t kMinFrameRows = 500;

// The kept frame of that key and a copy of its fingerprint, or nothing.
// Takes and releases the lab state's lock.
std::optional<FrameHandle> find_loaded_frame(LabState& lab, std::string_view key);

// The frame of a study: the kept one for its key at once (no download, no
// progress), else pulled, built and kept. Fails with the pull's text,
// "cancelled", or the too-few-rows text. Runs on a lab job thread.
LabResult<FrameHandle> build_decision_frame(LabState& lab, const HypothesisSpec& study, const LabProgress& progress,
                                            const std::atomic<bool>& cancel);

// The frame's base columns from the per-part chunks (no derived features).
DecisionFrame frame_from_parts(std::string_view symbol, const std::map<BundlePart, PartHistory>& parts);
// The same from one table per part.
DecisionFrame frame_from_tables(std::string_view symbol, const std::map<BundlePart, PageTable>& tables);

}  // namespace kova::lab
