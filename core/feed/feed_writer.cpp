#include "core/feed/feed_writer.h"

#include <bit>

#include "core/feed/inflate.h"

namespace kova::feed {

void ByteWriter::varint(uint64_t v) {
  while (v >= 0x80) {
    bytes.push_back(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  bytes.push_back(static_cast<uint8_t>(v));
}

void ByteWriter::zigzag(int64_t v) {
  varint((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
}

void ByteWriter::text(std::string_view s) {
  varint(s.size());
  bytes.insert(bytes.end(), s.begin(), s.end());
}

void ByteWriter::f64(double d) {
  uint64_t bits = std::bit_cast<uint64_t>(d);
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

void write_bin1_header(ByteWriter& w, const Bin1Header& h) {
  w.byte(0xB1);
  uint8_t flags = 0;
  if (h.snapshot) flags |= 0x01;
  if (h.resumed != 2) flags |= 0x02 | (h.resumed == 1 ? 0x04 : 0);
  if (h.new_generation) flags |= 0x08;
  w.byte(flags);
  w.varint(h.generation);
  w.varint(h.head_n);
  w.varint(h.skipped);
  w.text(h.text);
}

std::vector<uint8_t> Bin2BlockWriter::finish() const {
  ByteWriter body;
  body.varint(base_n);
  body.varint(row_count);
  body.varint(base_time);
  body.varint(base_counter);
  const bool has_dict = !dictionary.bytes.empty();
  if (has_dict) body.raw(dictionary.bytes);
  for (const ByteWriter& c : col) body.section(c.bytes);
  uint8_t flags = 0;
  if (deflate) flags |= 0x01;
  if (explicit_n) flags |= 0x02;
  if (has_dict) flags |= 0x04;
  ByteWriter block;
  block.byte(flags);
  if (deflate)
    block.raw(deflate_raw(body.bytes));
  else
    block.raw(body.bytes);
  ByteWriter out;
  out.section(block.bytes);
  return out.bytes;
}

}  // namespace kova::feed
