#pragma once
// Journal blocks of the day vault: the entries every store operation queues,
// in a compact binary form with a text dictionary and a print time base that
// both start afresh with every block, so that each block decodes alone.
//
// Block: version byte 1, varint entry count, the entries back to back. Entry:
// kind byte 1-10 and its payload (stream opened, stream closed, server run,
// connection lost, status row, watched lists, stream gap mark, print batch,
// streams closed, segment link).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/tape/store.h"
#include "platform/error.h"

namespace kova::vault {

inline constexpr size_t kMaxTextList = 1'048'576;
inline constexpr uint64_t kMaxBatchRows = 16'777'216;

// The bytes queued since the last block, with the block's dictionary.
struct PendingBuffer {
  std::vector<uint8_t> bytes;
  std::unordered_map<std::string, uint64_t, tape::TextHash, std::equal_to<>> texts;
  int64_t time_base = 0;
  uint64_t entries = 0;
  void clear();
};

void append_stream_opened(PendingBuffer& b, const tape::StreamSubscription& s);
void append_stream_closed(PendingBuffer& b, std::string_view key);
void append_server_run(PendingBuffer& b, std::string_view run);
void append_connection_lost(PendingBuffer& b);
void append_status_row(PendingBuffer& b, std::optional<uint64_t> n);
void append_watched_lists(PendingBuffer& b, std::span<const std::string> first,
                          std::span<const std::string> second);
void append_stream_gap_mark(PendingBuffer& b, std::string_view key);
// Writes only the prints whose New York day is `vault_day`.
void append_print_batch(PendingBuffer& b, std::string_view key, const tape::BatchInfo& info,
                        uint64_t refused, std::span<const tape::FeedPrint> prints,
                        int64_t vault_day);
void append_streams_closed(PendingBuffer& b);

struct SegmentLink {
  bool present = false;
  uint32_t segment = 0;
  uint32_t records = 0;
  bool operator==(const SegmentLink&) const = default;
};
void append_segment_link(PendingBuffer& b, const SegmentLink& link);

// Byte 1, the varint count, the bytes.
std::vector<uint8_t> frame_journal_block(std::span<const uint8_t> pending, uint64_t entries);

// ---- decoded entries ----

struct StreamClosedEntry {
  std::string key;
};
struct ServerRunEntry {
  std::string run;
};
struct ConnectionLostEntry {};
struct StatusRowEntry {
  std::optional<uint64_t> n;
};
struct WatchedListsEntry {
  std::vector<std::string> first;
  std::vector<std::string> second;
};
struct StreamGapEntry {
  std::string key;
};
struct PrintBatchEntry {
  std::string key;
  tape::BatchInfo info;
  uint64_t refused = 0;
  std::vector<tape::FeedPrint> prints;
};
struct StreamsClosedEntry {};

using JournalEntry =
    std::variant<tape::StreamSubscription, StreamClosedEntry, ServerRunEntry, ConnectionLostEntry,
                 StatusRowEntry, WatchedListsEntry, StreamGapEntry, PrintBatchEntry,
                 StreamsClosedEntry, SegmentLink>;

// The entries of an inflated block, or one reason: "short", "varint", "text",
// "list", "format", "entry", "side", "frame" or "trailing". Never reads past
// the input.
tl::expected<std::vector<JournalEntry>, std::string> decode_journal_block(
    std::span<const uint8_t> block);

// Applies one entry through its store operation (segment links are skipped).
// The context must have no journal attached, so that nothing is journalled
// again.
void apply_journal_entry(tape::TapeContext& ctx, JournalEntry& entry);

}  // namespace kova::vault
