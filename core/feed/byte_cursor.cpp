#include "core/feed/byte_cursor.h"

#include <bit>

namespace kova::feed {

FeedResult<uint64_t> read_varint_bytes(ByteCursor& c) {
  if (c.pos >= c.len) return feed_fail("short");
  uint64_t value = 0;
  for (int k = 0; k < 10; ++k) {
    if (c.pos >= c.len) return feed_fail("short");
    const uint8_t b = c.data[c.pos++];
    if (k == 9) {
      // The tenth byte ends the value: only its lowest bit fits (bit 63).
      if (b & 0x80) return feed_fail("varint too long");
      return value | (static_cast<uint64_t>(b & 1) << 63);
    }
    value |= static_cast<uint64_t>(b & 0x7F) << (7 * k);
    if (!(b & 0x80)) return value;
  }
  return feed_fail("varint too long");  // not reached
}

bool is_utf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    // Fast path over ASCII, eight bytes at a time.
    while (i + 8 <= n) {
      uint64_t w;
      std::memcpy(&w, s + i, 8);
      if (w & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i >= n) break;
    const uint8_t b = s[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t need;
    uint32_t cp;
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      cp = b & 0x07;
    } else {
      return false;
    }
    if (n - i <= need) return false;
    for (size_t k = 1; k <= need; ++k) {
      const uint8_t cb = s[i + k];
      if ((cb & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cb & 0x3F);
    }
    if ((need == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (need == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += need + 1;
  }
  return true;
}

FeedResult<std::string_view> read_varint_text(ByteCursor& c) {
  auto n = read_varint(c);
  if (!n) return tl::unexpected(n.error());
  if (*n > c.len - c.pos) return feed_fail("short");
  std::string_view text(reinterpret_cast<const char*>(c.data + c.pos), static_cast<size_t>(*n));
  c.pos += *n;
  if (!is_utf8(text)) return feed_fail("text");
  return text;
}

FeedResult<uint8_t> read_byte(ByteCursor& c) {
  if (c.pos >= c.len) return feed_fail("short");
  return c.data[c.pos++];
}

FeedResult<double> read_f64_le(ByteCursor& c) {
  if (c.len - c.pos < 8) return feed_fail("short");
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | c.data[c.pos + i];
  c.pos += 8;
  return std::bit_cast<double>(bits);
}

FeedResult<Bin1Record> read_bin1_record(ByteCursor& c) {
  if (c.pos >= c.len) return feed_fail("short");
  if (c.data[c.pos++] != kBin1Lead) return feed_fail("not bin1");
  if (c.pos >= c.len) return feed_fail("short");
  const uint8_t flags = c.data[c.pos++];
  Bin1Record r;
  auto g = read_varint(c);
  if (!g) return tl::unexpected(g.error());
  auto s = read_varint(c);
  if (!s) return tl::unexpected(s.error());
  auto t = read_varint(c);
  if (!t) return tl::unexpected(t.error());
  auto text = read_varint_text(c);
  if (!text) return tl::unexpected(text.error());
  r.generation = *g;
  r.second = *s;
  r.third = *t;
  r.text.assign(*text);
  r.flag0 = flags & 0x01;
  r.new_generation = flags & 0x08;
  r.tri_state = (flags & 0x02) ? ((flags & 0x04) ? 1 : 0) : 2;
  return r;
}

bool bin1_scan_parts(std::span<const uint8_t> frame) {
  ByteCursor c(frame);
  if (!read_bin1_record(c)) return true;
  while (!c.at_end()) {
    auto n = read_varint(c);
    if (!n) return true;
    if (*n > c.left()) return true;
    if (*n == 0) return true;
    const uint8_t first = c.data[c.pos];
    c.pos += *n;
    if (first & 0x04) return true;
  }
  return false;
}

}  // namespace kova::feed
