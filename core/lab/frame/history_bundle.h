#pragma once
// Fetching a study's 5-minute history bundle: month chunks per bundle part,
// each taken from the history kept on this PC while still good, else pulled
// page by page through the lab host and kept at once, so a download that
// stops part-way loses nothing.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/lab/data/page_table.h"
#include "core/lab/decision_frame.h"
#include "core/lab/lab_result.h"
#include "core/lab/lab_state.h"

namespace kova::lab {

enum class OptionsBucket : uint8_t { front, week, month };

// One part of the bundle, ordered Bars < Options(Front) < Options(Week) <
// Options(Month) < Flow.
struct BundlePart {
  enum class Kind : uint8_t { bars, options, flow };
  Kind kind = Kind::bars;
  OptionsBucket bucket = OptionsBucket::front;  // options only

  static BundlePart bars() { return {Kind::bars, OptionsBucket::front}; }
  static BundlePart options(OptionsBucket b) { return {Kind::options, b}; }
  static BundlePart flow() { return {Kind::flow, OptionsBucket::front}; }
  int rank() const;
  friend bool operator<(BundlePart a, BundlePart b) { return a.rank() < b.rank(); }
  friend bool operator==(BundlePart a, BundlePart b) { return a.rank() == b.rank(); }
};

// "Bars", "Options(Front)" ... "Flow".
std::string bundle_part_name(BundlePart p);
// bars, options/front, options/week, options/month, flow.
std::string_view chunk_dataset(BundlePart p);
// The field list asked for.
std::string_view bundle_fields(BundlePart p);
// First day the bundle holds: bars 19360, options 20059, flow 20780.
int64_t first_bundle_day(BundlePart p);

// A planned download: one part of one symbol within one calendar month.
struct BundleChunk {
  std::string symbol;
  int64_t first_day = 0;
  int64_t last_day = 0;  // inclusive
  BundlePart part;
};

// The calendar-month pieces of [first_day, last_day], in order.
std::vector<std::pair<int64_t, int64_t>> month_chunks(int64_t first_day, int64_t last_day);
// Bars first, then one part per dataset in order (a bars request adds nothing).
std::vector<BundlePart> study_bundle_parts(const std::vector<DataBlock>& datasets);
// Per part in order, the month chunks from max(first_day, the part's first day).
std::vector<BundleChunk> plan_bundle_chunks(std::string_view symbol, int64_t first_day, int64_t last_day,
                                            const std::vector<BundlePart>& parts);
// "v1|SPY|options/front|2025-01-01|2025-01-31|<fields>"; the raw symbol.
std::string history_chunk_key(const BundleChunk& chunk);
// "SPY|20103|20157|[Bars, Options(Front), Flow]".
std::string study_frame_key(std::string_view symbol, int64_t first_day, int64_t last_day,
                            const std::vector<BundlePart>& parts);
// The page request of a chunk; every value percent-encoded (the field list
// name by name, its commas kept), so a symbol cannot add parameters.
std::string history_page_path(const BundleChunk& chunk, uint64_t offset);

inline constexpr uint64_t kHistoryPageRows = 15'000;
inline constexpr int kMaxChunkPages = 40;
inline constexpr int64_t kPartialChunkMaxAgeMs = 43'200'000;

// done, total, English text, Arabic text.
using LabProgress = std::function<void(uint64_t, uint64_t, std::string_view, std::string_view)>;

// Appends `other` re-laid in `table`'s columns (null where it lacks one);
// a table without columns becomes `other`.
void append_page_rows(PageTable& table, PageTable other);

struct ChunkFailure {
  std::string text;
  bool cancelled = false;
};

// The page loop for one chunk (at most 40 requests). A "dates_not_held"
// refusal completes it empty; partial when its last day is today or later in
// New York, so the days still to come are asked for again later.
tl::expected<HistoryChunk, ChunkFailure> download_chunk(LabHost& host, const BundleChunk& chunk,
                                                        const std::atomic<bool>& cancel);

// True when a kept chunk must be pulled again: partial and 12 hours old.
bool chunk_is_stale(const HistoryChunk& chunk, int64_t now_ms);

// The chunks of one part, read as one table without copying them: the
// first chunk with columns fixes the part's columns (earlier chunks are
// dropped) and every later chunk's rows are re-laid in them by name, as
// append_page_rows would.
struct PartHistory {
  std::vector<std::string> columns;
  std::vector<std::shared_ptr<const HistoryChunk>> chunks;

  void append(std::shared_ptr<const HistoryChunk> chunk);
  // The part as one table (a copy of every row).
  PageTable table() const;
};

struct PulledHistory {
  std::map<BundlePart, PartHistory> parts;  // parts without chunks absent
  std::string fingerprint;                  // 16 lower-case hex digits
};

// Every chunk of the plan in order: kept ones reused, the rest downloaded
// and kept at once. The lab state's lock covers only the cache steps of one
// chunk, never a platform request. On failure the chunks finished so far
// stay kept and the text says where asking again continues.
LabResult<PulledHistory> pull_study_history(LabState& lab, const std::vector<BundleChunk>& plan, uint64_t months,
                                            const LabProgress& progress, const std::atomic<bool>& cancel);

}  // namespace kova::lab
