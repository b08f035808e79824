#pragma once
// The primitive readers of the gateway's binary frames: a cursor over borrowed
// bytes, unsigned LEB128 varints (at most 10 bytes), zigzag varints,
// length-prefixed UTF-8 texts, and the bin1 header that opens every print
// frame of the tape channel.
//
// Decode errors are fixed lower-case words ("short", "varint too long",
// "text", "not bin1" ...) that end the frame; they are static texts, so a
// failed read never allocates. No reader ever reads past its input.

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "platform/error.h"

namespace kova::feed {

// A decode error of the feed: a static lower-case text.
struct FeedError {
  const char* text = "";
  bool operator==(const FeedError& o) const { return std::string_view(text) == o.text; }
};

template <class T>
using FeedResult = tl::expected<T, FeedError>;

inline tl::unexpected<FeedError> feed_fail(const char* text) {
  return tl::unexpected<FeedError>(FeedError{text});
}

// The same failure as the program's general error value (kind parse).
inline Error to_error(FeedError e) { return Error{ErrorKind::parse, e.text, {}}; }

// A reader over borrowed bytes. Every read advances `pos` past what it
// consumed, also when it then fails; a failed cursor is abandoned.
struct ByteCursor {
  const uint8_t* data = nullptr;
  uint64_t len = 0;
  uint64_t pos = 0;

  ByteCursor() = default;
  ByteCursor(const uint8_t* d, uint64_t n) : data(d), len(n) {}
  explicit ByteCursor(std::span<const uint8_t> s) : data(s.data()), len(s.size()) {}
  explicit ByteCursor(std::string_view s)
      : data(reinterpret_cast<const uint8_t*>(s.data())), len(s.size()) {}

  uint64_t left() const { return len - pos; }
  bool at_end() const { return pos >= len; }
  std::span<const uint8_t> rest() const { return {data + pos, static_cast<size_t>(len - pos)}; }
};

// The whole varint reader; `read_varint` takes values of up to three bytes
// itself (the decoders' row loops read several per row, times and sizes
// often in three).
FeedResult<uint64_t> read_varint_bytes(ByteCursor& c);
[[gnu::always_inline]] inline FeedResult<uint64_t> read_varint(ByteCursor& c) {
  if (c.pos < c.len) {
    const uint8_t b0 = c.data[c.pos];
    if (b0 < 0x80) {
      ++c.pos;
      return b0;
    }
    if (c.len - c.pos >= 2 && c.data[c.pos + 1] < 0x80) {
      const uint64_t v = (b0 & 0x7Fu) | uint64_t{c.data[c.pos + 1]} << 7;
      c.pos += 2;
      return v;
    }
    if (c.len - c.pos >= 3 && c.data[c.pos + 2] < 0x80) {
      const uint64_t v = (b0 & 0x7Fu) | uint64_t{c.data[c.pos + 1] & 0x7Fu} << 7 |
                         uint64_t{c.data[c.pos + 2]} << 14;
      c.pos += 3;
      return v;
    }
  }
  return read_varint_bytes(c);
}
[[gnu::always_inline]] inline FeedResult<int64_t> read_zigzag_varint(ByteCursor& c) {
  auto u = read_varint(c);
  if (!u) return tl::unexpected(u.error());
  return static_cast<int64_t>((*u >> 1) ^ (~(*u & 1) + 1));
}
// A varint byte length and that many bytes of UTF-8, borrowed from the cursor.
// "short" when the length runs past the data (nothing more consumed); "text"
// when the bytes are not UTF-8 (they stay consumed).
FeedResult<std::string_view> read_varint_text(ByteCursor& c);
// One byte; "short" at the end.
FeedResult<uint8_t> read_byte(ByteCursor& c);
// Eight bytes, a little-endian IEEE-754 double; "short" when fewer remain
// (nothing consumed).
FeedResult<double> read_f64_le(ByteCursor& c);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points above U+10FFFF).
bool is_utf8(std::string_view bytes);

// The header of a bin1-headed frame.
struct Bin1Record {
  std::string text;  // the subscription id (may be empty)
  uint64_t generation = 0;
  uint64_t second = 0;  // the stream's head row number
  uint64_t third = 0;   // rows the sender skipped
  bool flag0 = false;   // snapshot
  bool new_generation = false;
  uint8_t tri_state = 2;  // resumed: 1 true, 0 false, 2 not said
};

inline constexpr uint8_t kBin1Lead = 0xB1;
inline constexpr uint8_t kBin2Lead = 0xB2;

// Reads the header from the cursor's position and leaves the cursor at the
// first part. Errors: "short", "not bin1", varint and text errors.
FeedResult<Bin1Record> read_bin1_record(ByteCursor& c);

// Whether discarding the frame would lose dictionary entries: true when a part
// has bit 2 of its flags byte set, and for every frame that cannot be walked
// (bad header, bad or empty part). Never fails.
bool bin1_scan_parts(std::span<const uint8_t> frame);

}  // namespace kova::feed
