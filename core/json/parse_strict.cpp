#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <vector>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/string.hpp>
#include <boost/json/value.hpp>
#include <boost/json/value_stack.hpp>

#include "core/json/escape_table.h"
#include "core/json/json.h"
#include "core/text/utf8.h"

namespace kova::json {
namespace strict_reader_detail {

constexpr std::size_t kDepthCeiling = 1024;
constexpr std::size_t kKeyShownBytes = 40;

inline bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// The character a one-letter escape stands for ("\n" and the like), or 0
// when `c` is not one.
inline char simple_escape(unsigned char c) {
  using namespace escape_table_detail;
  const std::size_t i = kEscapeLetters.find(static_cast<char>(c));
  return i == std::string_view::npos ? 0 : kEscapedChars[i];
}

inline int hex_digit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A cheap summary of a key (length, first and last bytes) compared before the
// bytes themselves.
inline std::uint64_t key_fingerprint(std::string_view key) {
  std::uint64_t fp = key.size();
  if (!key.empty()) {
    fp |= static_cast<std::uint64_t>(static_cast<unsigned char>(key.front())) << 48;
    fp |= static_cast<std::uint64_t>(static_cast<unsigned char>(key.back())) << 56;
  }
  return fp;
}

struct SeenKey {
  std::string_view text;
  std::uint64_t fingerprint;
};

// The keys of one object while it is read, kept on a stack shared by all open
// objects. Small objects are searched linearly; from kLinearKeys keys on, a
// hash set keeps hostile documents with huge objects linear in time.
class KeySet {
 public:
  static constexpr std::size_t kLinearKeys = 16;

  KeySet(std::vector<SeenKey>& keys, std::deque<std::string>& arena)
      : keys_(keys), arena_(arena), base_(keys.size()) {}
  ~KeySet() { keys_.resize(base_); }
  KeySet(const KeySet&) = delete;
  KeySet& operator=(const KeySet&) = delete;

  // False when the key is already there. `transient` keys (decoded from
  // escapes into a reused buffer) are copied first.
  bool insert(std::string_view key, bool transient) {
    const std::size_t count = keys_.size() - base_;
    const std::uint64_t fp = key_fingerprint(key);
    if (count < kLinearKeys) {
      for (std::size_t i = base_; i < keys_.size(); ++i)
        if (keys_[i].fingerprint == fp && keys_[i].text == key) return false;
    } else {
      if (!big_) {
        big_ = std::make_unique<std::unordered_set<std::string_view>>();
        for (std::size_t i = base_; i < keys_.size(); ++i) big_->insert(keys_[i].text);
      }
      if (big_->count(key) != 0) return false;
    }
    if (transient) key = arena_.emplace_back(key);
    keys_.push_back({key, fp});
    if (big_) big_->insert(key);
    return true;
  }

 private:
  std::vector<SeenKey>& keys_;
  std::deque<std::string>& arena_;
  std::size_t base_;
  std::unique_ptr<std::unordered_set<std::string_view>> big_;
};

class StrictReader {
 public:
  StrictReader(std::string_view text, Limits limits)
      : begin_(reinterpret_cast<const unsigned char*>(text.data())),
        p_(begin_),
        end_(begin_ + text.size()),
        max_depth_(std::min(limits.max_depth, kDepthCeiling)),
        keep_last_(limits.repeated_keys == Limits::RepeatedKeys::keep_last) {}

  Result<boost::json::value> run() {
    try {
      stack_.reset();
      skip_space();
      if (!parse_value(0)) return fail(error_, ErrorKind::parse);
      skip_space();
      if (p_ != end_)
        return fail("text after the document at byte " + offset_text(p_), ErrorKind::parse);
      return stack_.release();
    } catch (const std::bad_alloc&) {
      return fail("document too large for memory", ErrorKind::limit);
    } catch (const std::exception&) {
      // Containers beyond Boost.JSON's size limits.
      return fail("document too large", ErrorKind::limit);
    }
  }

 private:
  std::string offset_text(const unsigned char* at) const {
    return std::to_string(static_cast<std::size_t>(at - begin_));
  }

  bool error_at(std::string_view what, const unsigned char* at) {
    error_.assign(what);
    error_ += " at byte ";
    error_ += offset_text(at);
    return false;
  }

  bool end_of_input() { return error_at("unexpected end of input", end_); }

  bool unexpected(const unsigned char* at) {
    if (at >= end_) return end_of_input();
    const unsigned char c = *at;
    if (c >= 0x20 && c < 0x7F) {
      std::string what = "unexpected character '";
      what.push_back(static_cast<char>(c));
      what += "'";
      return error_at(what, at);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string what = "unexpected byte 0x";
    what.push_back(kHex[c >> 4]);
    what.push_back(kHex[c & 0xF]);
    return error_at(what, at);
  }

  void skip_space() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool parse_value(std::size_t depth) {
    if (p_ == end_) return end_of_input();
    switch (*p_) {
      case '{':
        return parse_object(depth + 1);
      case '[':
        return parse_array(depth + 1);
      case '"': {
        std::string_view s;
        if (!parse_string(s)) return false;
        stack_.push_string(boost::json::string_view(s.data(), s.size()));
        return true;
      }
      case 't':
        if (!parse_literal("true")) return false;
        stack_.push_bool(true);
        return true;
      case 'f':
        if (!parse_literal("false")) return false;
        stack_.push_bool(false);
        return true;
      case 'n':
        if (!parse_literal("null")) return false;
        stack_.push_null();
        return true;
      default:
        if (*p_ == '-' || is_digit(*p_)) return parse_number();
        return unexpected(p_);
    }
  }

  bool parse_literal(std::string_view word) {
    for (char c : word) {
      if (p_ == end_) return end_of_input();
      if (*p_ != static_cast<unsigned char>(c)) return unexpected(p_);
      ++p_;
    }
    return true;
  }

  // Steps into the '[' or '{' at p_, opening a container at `depth`, and over
  // the space after it.
  bool enter_container(std::size_t depth) {
    if (depth > max_depth_)
      return error_at("nesting deeper than " + std::to_string(max_depth_), p_);
    ++p_;
    skip_space();
    if (p_ == end_) return end_of_input();
    return true;
  }

  // After a member of a container: a ',' (and the space after it) when more
  // follow, or the closing bracket `close` (left for the caller, `closed` set).
  bool after_member(char close, bool& closed) {
    skip_space();
    if (p_ == end_) return end_of_input();
    if (*p_ == ',') {
      ++p_;
      skip_space();
      return true;
    }
    if (*p_ == close) {
      closed = true;
      return true;
    }
    return error_at(close == ']' ? "expected ',' or ']'" : "expected ',' or '}'", p_);
  }

  bool parse_array(std::size_t depth) {
    if (!enter_container(depth)) return false;
    std::size_t n = 0;
    bool closed = *p_ == ']';
    while (!closed) {
      if (!parse_value(depth)) return false;
      ++n;
      if (!after_member(']', closed)) return false;
    }
    ++p_;  // ]
    stack_.push_array(n);
    return true;
  }

  bool parse_object(std::size_t depth) {
    if (!enter_container(depth)) return false;
    std::size_t n = 0;
    bool closed = *p_ == '}';
    KeySet keys(keys_, arena_);
    while (!closed) {
      if (p_ == end_) return end_of_input();
      if (*p_ != '"') return error_at("expected a key", p_);
      const unsigned char* key_start = p_;
      std::string_view key;
      if (!parse_string(key)) return false;
      // A repeated key is passed to the value stack as well, which keeps the
      // last member of each key when it builds the object.
      if (!keys.insert(key, key.data() != reinterpret_cast<const char*>(key_start + 1)) &&
          !keep_last_)
        return repeated_key(key, key_start);
      stack_.push_key(boost::json::string_view(key.data(), key.size()));
      skip_space();
      if (p_ == end_) return end_of_input();
      if (*p_ != ':') return error_at("expected ':'", p_);
      ++p_;
      skip_space();
      if (!parse_value(depth)) return false;
      ++n;
      if (!after_member('}', closed)) return false;
    }
    ++p_;  // }
    stack_.push_object(n);
    return true;
  }

  bool repeated_key(std::string_view key, const unsigned char* at) {
    // Keep the message short: long keys are cut at a character boundary.
    std::string_view shown = key;
    bool cut = false;
    if (shown.size() > kKeyShownBytes) {
      shown = utf8_cut_bytes(shown, kKeyShownBytes);
      cut = true;
    }
    std::string what = "repeated key ";
    append_quoted(what, shown);
    if (cut) what.insert(what.size() - 1, "\xE2\x80\xA6");
    return error_at(what, at);
  }

  // Bytes in the unescaped character at p_ within a string: 1 for ASCII, 2 to
  // 4 for UTF-8; 0 (the error set) for a control character or bad UTF-8.
  std::size_t plain_char_length() {
    const unsigned char c = *p_;
    if (c >= 0x20 && c < 0x80) return 1;
    if (c < 0x20) {
      error_at("control character in a string", p_);
      return 0;
    }
    const Utf8Char ch = utf8_char_at(
        std::string_view(reinterpret_cast<const char*>(p_), static_cast<std::size_t>(end_ - p_)),
        0);
    // Bytes that start no valid sequence (overlong forms, encoded surrogates,
    // values beyond U+10FFFF) read as one replacement character.
    if (ch.len == 1) {
      error_at("bad UTF-8", p_);
      return 0;
    }
    return ch.len;
  }

  // Reads a string starting at the opening quote. The result points into the
  // input when the string holds no escape, else into scratch_.
  bool parse_string(std::string_view& result) {
    const unsigned char* start = ++p_;  // after the quote
    // Fast path: plain text up to the closing quote.
    for (;;) {
      if (p_ == end_) return end_of_input();
      if (*p_ == '"') {
        result = std::string_view(reinterpret_cast<const char*>(start),
                                  static_cast<std::size_t>(p_ - start));
        ++p_;
        return true;
      }
      if (*p_ == '\\') break;
      const std::size_t n = plain_char_length();
      if (n == 0) return false;
      p_ += n;
    }
    // Slow path: the string holds escapes.
    scratch_.assign(reinterpret_cast<const char*>(start), static_cast<std::size_t>(p_ - start));
    for (;;) {
      if (p_ == end_) return end_of_input();
      if (*p_ == '"') {
        ++p_;
        result = scratch_;
        return true;
      }
      if (*p_ == '\\') {
        if (!parse_escape()) return false;
        continue;
      }
      const std::size_t n = plain_char_length();
      if (n == 0) return false;
      scratch_.append(reinterpret_cast<const char*>(p_), n);
      p_ += n;
    }
  }

  bool read_hex4(const unsigned char* at, std::uint32_t& cp) {
    cp = 0;
    for (int i = 0; i < 4; ++i) {
      if (at + i >= end_) return end_of_input();
      const int h = hex_digit(at[i]);
      if (h < 0) return error_at("bad escape", at - 2);
      cp = (cp << 4) | static_cast<std::uint32_t>(h);
    }
    return true;
  }

  bool parse_escape() {
    const unsigned char* at = p_;
    ++p_;  // backslash
    if (p_ == end_) return end_of_input();
    const unsigned char c = *p_++;
    if (const char plain = simple_escape(c)) {
      scratch_.push_back(plain);
      return true;
    }
    if (c != 'u') return error_at("bad escape", at);
    std::uint32_t cp = 0;
    if (!read_hex4(p_, cp)) return false;
    p_ += 4;
    if (cp >= 0xDC00 && cp <= 0xDFFF) return error_at("lone surrogate escape", at);
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (p_ == end_ || (p_[0] == '\\' && p_ + 1 == end_)) return end_of_input();
      if (p_[0] != '\\' || p_[1] != 'u') return error_at("lone surrogate escape", at);
      std::uint32_t low = 0;
      if (!read_hex4(p_ + 2, low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return error_at("lone surrogate escape", at);
      p_ += 6;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(scratch_, cp);
    return true;
  }

  void skip_digits() {
    while (p_ != end_ && is_digit(*p_)) ++p_;
  }

  // One or more digits of the number that began at `start` (a fraction or an
  // exponent, which may not be empty).
  bool digits_of(const unsigned char* start) {
    if (p_ == end_) return end_of_input();
    if (!is_digit(*p_)) return error_at("bad number", start);
    skip_digits();
    return true;
  }

  bool parse_number() {
    const unsigned char* start = p_;
    bool negative = false;
    if (*p_ == '-') {
      negative = true;
      ++p_;
      if (p_ == end_) return end_of_input();
    }
    if (*p_ == '0') {
      ++p_;
      if (p_ != end_ && is_digit(*p_)) return error_at("bad number", start);
    } else if (is_digit(*p_)) {
      skip_digits();
    } else {
      return error_at("bad number", start);
    }
    const unsigned char* int_end = p_;
    bool is_float = false;
    if (p_ != end_ && *p_ == '.') {
      ++p_;
      if (!digits_of(start)) return false;
      is_float = true;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!digits_of(start)) return false;
      is_float = true;
    }
    if (!is_float) {
      const unsigned char* d = negative ? start + 1 : start;
      std::uint64_t mag = 0;
      bool overflow = false;
      for (; d != int_end; ++d) {
        const std::uint64_t digit = static_cast<std::uint64_t>(*d - '0');
        if (mag > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
          overflow = true;
          break;
        }
        mag = mag * 10 + digit;
      }
      if (!overflow) {
        constexpr std::uint64_t kInt64Max =
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        if (negative) {
          if (mag <= kInt64Max + 1) {
            stack_.push_int64(mag == kInt64Max + 1 ? std::numeric_limits<std::int64_t>::min()
                                                   : -static_cast<std::int64_t>(mag));
            return true;
          }
        } else if (mag <= kInt64Max) {
          stack_.push_int64(static_cast<std::int64_t>(mag));
          return true;
        } else {
          stack_.push_uint64(mag);
          return true;
        }
      }
      // Too large for both integer kinds: kept as the nearest double.
    }
    return read_double(start);
  }

  bool read_double(const unsigned char* start) {
    const char* first = reinterpret_cast<const char*>(start);
    const char* last = reinterpret_cast<const char*>(p_);
    double d = 0;
    auto r = std::from_chars(first, last, d);
    if (r.ec == std::errc() && r.ptr == last) {
      stack_.push_double(d);
      return true;
    }
    if (r.ec == std::errc::result_out_of_range) {
      // Beyond the double range one way or the other: tiny values become a
      // signed zero, huge ones are refused (a document has no infinity).
      long double ld = 0;
      auto rl = std::from_chars(first, last, ld);
      bool tiny;
      if (rl.ec == std::errc()) {
        tiny = std::fabs(ld) < 1.0L;
      } else {
        std::string_view t(first, static_cast<std::size_t>(last - first));
        const std::size_t e = t.find_first_of("eE");
        tiny = e != std::string_view::npos && e + 1 < t.size() && t[e + 1] == '-';
      }
      if (tiny) {
        stack_.push_double(*start == '-' ? -0.0 : 0.0);
        return true;
      }
      return error_at("number out of range", start);
    }
    return error_at("bad number", start);
  }

  const unsigned char* begin_;
  const unsigned char* p_;
  const unsigned char* end_;
  std::size_t max_depth_;
  bool keep_last_;
  std::string error_;
  std::string scratch_;
  boost::json::value_stack stack_;
  std::vector<SeenKey> keys_;      // keys of the open objects, innermost last
  std::deque<std::string> arena_;  // stable copies of keys that held escapes
};

}  // namespace strict_reader_detail

Result<boost::json::value> parse_strict(std::string_view text, Limits limits) {
  if (limits.max_bytes != 0 && text.size() > limits.max_bytes)
    return fail("document larger than " + std::to_string(limits.max_bytes) + " bytes",
                ErrorKind::limit);
  return strict_reader_detail::StrictReader(text, limits).run();
}

}  // namespace kova::json
