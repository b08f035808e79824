#pragma once
// Sealed records and segment files of the day vault.
//
// A segment file is a 32-byte identity ("KOVADV01", day, member tag, segment
// number, zero; little-endian) followed by sealed records: u32 length L
// (bytes that follow, ≥ 28), a fresh 12-byte nonce, the ciphertext and the
// 16-byte AES-256-GCM tag. The associated data is the identity plus the
// record's position as u32, so a record moved to another place, segment or
// day does not open. Plaintexts are raw deflate streams of journal blocks.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/error.h"

namespace kova::vault {

inline constexpr size_t kSegmentIdSize = 32;
inline constexpr size_t kRecordOverhead = 4 + 12 + 16;
inline constexpr uint64_t kMaxInflatedRecord = 1'073'741'824;

using SegmentId = std::array<uint8_t, kSegmentIdSize>;

SegmentId make_segment_id(int64_t day, uint64_t member_tag, uint32_t segment_number);

// "seg-" + the number zero-padded to six digits + ".dv".
std::string segment_file_name(uint32_t segment_number);

// The day's AES-256-GCM key; the bytes are wiped when it goes.
class DayKey {
 public:
  // Fails with "the key is unusable" when the cipher refuses the bytes.
  static Result<std::shared_ptr<const DayKey>> create(std::span<const uint8_t, 32> bytes);
  ~DayKey();
  DayKey(const DayKey&) = delete;
  DayKey& operator=(const DayKey&) = delete;
  const std::array<uint8_t, 32>& bytes() const { return bytes_; }

 private:
  DayKey() = default;
  std::array<uint8_t, 32> bytes_{};
};

// The whole record (length, nonce, ciphertext, tag): plaintext + 32 bytes.
// Fails without detail when no nonce can be drawn or the cipher fails.
Result<std::vector<uint8_t>> seal_vault_record(const DayKey& key, const SegmentId& id,
                                               uint32_t record_number,
                                               std::span<const uint8_t> plaintext);

// Opens the L bytes after the length prefix (L ≥ 28). The tag is checked in
// constant time; on a mismatch nothing is returned and the work buffer is
// zeroed.
std::optional<std::vector<uint8_t>> open_vault_record(const DayKey& key, const SegmentId& id,
                                                      uint32_t record_number,
                                                      std::span<const uint8_t> sealed);

struct SegmentRead {
  std::vector<std::vector<uint8_t>> plaintexts;  // every opened record, or record 0 only
  bool torn = false;
  uint32_t records = 0;  // records that opened
};

enum class KeepRecords { first_only, all };

// Walks the bytes of segment N. Errors: "segment N: not this day's, this
// member's or this place's", "segment N: record K does not open (changed on
// disk)". A torn tail (cut length, cut record, or a last record that does
// not open) is not an error.
Result<SegmentRead> read_vault_segment_bytes(std::span<const uint8_t> file, const DayKey& key,
                                             int64_t day, uint64_t member_tag,
                                             uint32_t segment_number, KeepRecords keep);

// The inflated journal block, at most 1 GiB (what lies beyond is not read);
// none when the stream is corrupt.
std::optional<std::vector<uint8_t>> inflate_vault_record(std::span<const uint8_t> plaintext);

}  // namespace kova::vault
