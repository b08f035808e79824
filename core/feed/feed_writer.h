#pragma once
// Writers of the gateway's binary encodings: the inverse of the feed readers,
// used by the fake gateway, the synthetic trading day, tests and benchmarks.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kova::feed {

struct ByteWriter {
  std::vector<uint8_t> bytes;

  void byte(uint8_t b) { bytes.push_back(b); }
  void varint(uint64_t v);
  void zigzag(int64_t v);
  void text(std::string_view s);
  void f64(double d);
  void raw(const std::vector<uint8_t>& b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
  // A varint length and the bytes.
  void section(const std::vector<uint8_t>& b) {
    varint(b.size());
    raw(b);
  }
  std::string str() const { return std::string(bytes.begin(), bytes.end()); }
};

// A bin1 header: lead byte, flags, generation, head n, skipped, text.
struct Bin1Header {
  bool snapshot = false;
  bool new_generation = false;
  uint8_t resumed = 2;  // 0 false, 1 true, 2 not said
  uint64_t generation = 0;
  uint64_t head_n = 0;
  uint64_t skipped = 0;
  std::string text;
};
void write_bin1_header(ByteWriter& w, const Bin1Header& h);

// A bin2 block being built column by column: callers write each row's fields
// into the sixteen columns; `finish` lays out flags, row header, dictionary
// entries and the sections, deflating the body when asked.
struct Bin2BlockWriter {
  ByteWriter col[16];
  ByteWriter dictionary;  // ticker and contract entries (flag 0x04 when not empty)
  uint64_t base_n = 0;
  uint64_t row_count = 0;
  uint64_t base_time = 0;
  uint64_t base_counter = 0;
  bool explicit_n = false;  // flag 0x02: n deltas in column 14
  bool deflate = false;     // flag 0x01
  // The block with its varint length in front (as it sits in a frame).
  std::vector<uint8_t> finish() const;
};

}  // namespace kova::feed
