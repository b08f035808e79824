#include "core/base/base64.h"

#include <array>
#include <cstdint>

namespace kova {
namespace base64_detail {

constexpr char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrl[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

using DecodeTable = std::array<std::int8_t, 256>;

constexpr DecodeTable make_table(const char* alphabet) {
  DecodeTable t{};
  for (auto& x : t) x = -1;
  for (int i = 0; i < 64; ++i)
    t[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
  return t;
}

constexpr DecodeTable kStandardTable = make_table(kStandard);
constexpr DecodeTable kUrlTable = make_table(kUrl);

}  // namespace base64_detail

std::string base64_encode(std::string_view bytes, Base64Alphabet alphabet, Base64Padding padding) {
  const char* a = alphabet == Base64Alphabet::url ? base64_detail::kUrl : base64_detail::kStandard;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::string out;
  out.reserve((n + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const std::uint32_t v = (std::uint32_t{p[i]} << 16) | (std::uint32_t{p[i + 1]} << 8) | p[i + 2];
    out.push_back(a[v >> 18]);
    out.push_back(a[(v >> 12) & 63]);
    out.push_back(a[(v >> 6) & 63]);
    out.push_back(a[v & 63]);
  }
  const std::size_t rest = n - i;
  if (rest > 0) {
    std::uint32_t v = std::uint32_t{p[i]} << 16;
    if (rest == 2) v |= std::uint32_t{p[i + 1]} << 8;
    out.push_back(a[v >> 18]);
    out.push_back(a[(v >> 12) & 63]);
    if (rest == 2) out.push_back(a[(v >> 6) & 63]);
    if (padding == Base64Padding::with) out.append(rest == 1 ? "==" : "=");
  }
  return out;
}

Result<std::string> base64_decode(std::string_view text, Base64Alphabet alphabet,
                                  Base64Strictness strictness) {
  const bool loose = strictness == Base64Strictness::loose_end;
  const base64_detail::DecodeTable& table =
      alphabet == Base64Alphabet::url ? base64_detail::kUrlTable : base64_detail::kStandardTable;
  // Split off the padding.
  std::size_t body = text.size();
  while (body > 0 && text[body - 1] == '=') --body;
  const std::size_t pad = text.size() - body;
  if (pad > 2 && !loose) return fail("bad base64 padding", ErrorKind::parse);
  for (std::size_t i = 0; i < body; ++i)
    if (table[static_cast<unsigned char>(text[i])] < 0)
      return fail("bad base64 character at " + std::to_string(i), ErrorKind::parse);
  const std::size_t tail = body % 4;
  if (tail == 1) return fail("bad base64 length", ErrorKind::parse);
  if (!loose && (pad > 0 || alphabet == Base64Alphabet::standard)) {
    // Padding, when given (always for the standard alphabet), must complete the last group.
    if (text.size() % 4 != 0)
      return fail(pad > 0 ? "bad base64 padding" : "bad base64 length", ErrorKind::parse);
    if (pad > 0 && tail == 0) return fail("bad base64 padding", ErrorKind::parse);
  }
  std::string out;
  out.reserve(body / 4 * 3 + 2);
  std::size_t i = 0;
  auto at = [&](std::size_t k) {
    return static_cast<std::uint32_t>(table[static_cast<unsigned char>(text[k])]);
  };
  for (; i + 4 <= body; i += 4) {
    const std::uint32_t v = (at(i) << 18) | (at(i + 1) << 12) | (at(i + 2) << 6) | at(i + 3);
    out.push_back(static_cast<char>(v >> 16));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
    out.push_back(static_cast<char>(v & 0xFF));
  }
  if (tail == 2) {
    const std::uint32_t v = (at(i) << 18) | (at(i + 1) << 12);
    if (!loose && (v & 0xFFFF) != 0) return fail("bad base64 end bits", ErrorKind::parse);
    out.push_back(static_cast<char>(v >> 16));
  } else if (tail == 3) {
    const std::uint32_t v = (at(i) << 18) | (at(i + 1) << 12) | (at(i + 2) << 6);
    if (!loose && (v & 0xFF) != 0) return fail("bad base64 end bits", ErrorKind::parse);
    out.push_back(static_cast<char>(v >> 16));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
  }
  return out;
}

}  // namespace kova
