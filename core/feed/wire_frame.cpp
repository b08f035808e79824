#include "core/feed/wire_frame.h"

#include <boost/json.hpp>
#include <boost/json/basic_parser_impl.hpp>

#include <fmt/format.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace kova::feed {

using tape::RawRow;
using tape::RowValue;

namespace {

constexpr std::string_view kWireFields[6] = {"rows", "snapshot", "resumed", "head_n", "skipped", "min_premium"};

// A small hash of a key's length and two of its bytes: the row field names
// all hash apart, so one comparison settles a key.
uint8_t wire_key_hash(std::string_view key) {
  const size_t n = key.size();
  if (n == 0) return 0;
  return static_cast<uint8_t>(n + static_cast<uint8_t>(key[0]) + 3 * static_cast<uint8_t>(key[n / 2]));
}

// The row field a key names, or -1 (a row has up to eighteen keys, each
// matched once).
int wire_row_field(std::string_view key) {
  struct Index {
    std::array<int8_t, 256> by_hash{};  // field + 1, 0 none, -1 shared by two names
    std::array<std::vector<std::pair<std::string_view, int>>, 32> by_length;
    std::array<std::string_view, tape::kRawFieldCount> names;  // measured once
  };
  static const Index index = [] {
    Index out;
    for (size_t i = 0; i < tape::kRawFieldCount; ++i) {
      const std::string_view name = tape::kRawFieldNames[i];
      out.names[i] = name;
      out.by_length[name.size()].emplace_back(name, static_cast<int>(i));
      int8_t& slot = out.by_hash[wire_key_hash(name)];
      slot = slot == 0 ? static_cast<int8_t>(i + 1) : int8_t{-1};
    }
    return out;
  }();
  const int8_t slot = index.by_hash[wire_key_hash(key)];
  if (slot > 0) {
    const int field = slot - 1;
    return key == index.names[static_cast<size_t>(field)] ? field : -1;
  }
  if (slot == 0 || key.size() >= index.by_length.size()) return -1;
  for (const auto& [name, field] : index.by_length[key.size()])
    if (name == key) return field;
  return -1;
}

enum class WireCtx : uint8_t { frame_obj, frame_arr, rows, row_obj, row_arr };

struct WireLevel {
  WireCtx kind;
  int index = 0;      // next element of an array
  int field = -1;     // field of the last key (-1 unknown)
  uint32_t seen = 0;  // fields given so far
};

// What the next value means.
enum class WireSlot : uint8_t { top, frame_field, row_element, row_field, skip };

struct WireTarget {
  WireSlot slot;
  int field = -1;
};

struct WireHandler {
  static constexpr std::size_t max_object_size = std::size_t(-1);
  static constexpr std::size_t max_array_size = std::size_t(-1);
  static constexpr std::size_t max_key_size = std::size_t(-1);
  static constexpr std::size_t max_string_size = std::size_t(-1);

  bool row_only = false;  // the top value is a RawRow
  WireFrame frame;
  // When set, each row is converted into a print as it closes instead of
  // being kept in `frame.rows`: one row buffer serves the whole frame.
  PrintSlots* prints = nullptr;
  uint64_t refused = 0;
  RawRow current;
  // Text buffers of `current`'s fields between rows, kept for their capacity.
  std::array<std::string, tape::kRawFieldCount> spare_text;
  std::vector<WireLevel> stack;
  int skip_depth = 0;
  std::string text;  // the string or key being assembled
  std::string error;

  bool fail(boost::json::error_code& ec, std::string why) {
    error = std::move(why);
    ec = boost::json::error::syntax;
    return false;
  }

  const char* expected_here() const {
    if (stack.empty()) return row_only ? "struct RawRow" : "struct WireFrame";
    return "struct RawRow";
  }

  bool target(WireTarget& t, boost::json::error_code& ec) {
    if (skip_depth > 0) {
      t = {WireSlot::skip};
      return true;
    }
    if (stack.empty()) {
      t = {row_only ? WireSlot::row_element : WireSlot::top};
      return true;
    }
    WireLevel& l = stack.back();
    switch (l.kind) {
      case WireCtx::frame_obj:
        t = l.field < 0 ? WireTarget{WireSlot::skip} : WireTarget{WireSlot::frame_field, l.field};
        return true;
      case WireCtx::frame_arr:
        if (l.index >= 6) return fail(ec, "invalid length, expected struct WireFrame with 6 elements");
        t = {WireSlot::frame_field, l.index++};
        return true;
      case WireCtx::rows:
        t = {WireSlot::row_element};
        return true;
      case WireCtx::row_obj:
        t = l.field < 0 ? WireTarget{WireSlot::skip} : WireTarget{WireSlot::row_field, l.field};
        return true;
      case WireCtx::row_arr:
        if (l.index >= static_cast<int>(tape::kRawFieldCount))
          return fail(ec, "invalid length, expected struct RawRow with 18 elements");
        t = {WireSlot::row_field, l.index++};
        return true;
    }
    return false;
  }

  RawRow& row() { return prints ? current : frame.rows.back(); }

  void start_row() {
    if (!prints) {
      frame.rows.emplace_back();
      return;
    }
    for (size_t i = 0; i < tape::kRawFieldCount; ++i) {
      RowValue& v = current.fields[i];
      if (auto* s = std::get_if<std::string>(&v)) spare_text[i] = std::move(*s);
      v = std::monostate{};
    }
  }

  void end_row() {
    if (!tape::raw_row_to_print_into(tape::raw_row_ref(current), prints->next())) {
      --prints->used;
      ++refused;
    }
  }

  // Sets a row field to a text, reusing the field's earlier buffer.
  void set_text(size_t field, std::string_view value) {
    RowValue& v = row().fields[field];
    if (auto* s = std::get_if<std::string>(&v)) {
      s->assign(value);
      return;
    }
    if (prints) {
      std::string& s = v.emplace<std::string>(std::move(spare_text[field]));
      s.assign(value);
      return;
    }
    v = std::string(value);
  }

  bool type_error(boost::json::error_code& ec, const char* got, int field) {
    if (field >= 0)
      return fail(ec, fmt::format("invalid type: {} for field `{}`, expected struct WireFrame", got,
                                  kWireFields[field]));
    return fail(ec, fmt::format("invalid type: {}, expected {}", got, expected_here()));
  }

  // A scalar value.
  template <class F>
  bool scalar(boost::json::error_code& ec, const char* got, F&& set_row_field,
              bool (WireHandler::*frame_field)(int, boost::json::error_code&)) {
    WireTarget t;
    if (!target(t, ec)) return false;
    switch (t.slot) {
      case WireSlot::skip:
        return true;
      case WireSlot::top:
      case WireSlot::row_element:
        return fail(ec, fmt::format("invalid type: {}, expected {}", got,
                                    t.slot == WireSlot::top ? "struct WireFrame" : "struct RawRow"));
      case WireSlot::row_field:
        set_row_field(static_cast<size_t>(t.field));
        return true;
      case WireSlot::frame_field:
        return (this->*frame_field)(t.field, ec);
    }
    return false;
  }

  bool on_document_begin(boost::json::error_code&) { return true; }
  bool on_document_end(boost::json::error_code&) { return true; }

  bool begin_container(boost::json::error_code& ec, bool object) {
    WireTarget t;
    if (!target(t, ec)) return false;
    switch (t.slot) {
      case WireSlot::skip:
        ++skip_depth;
        return true;
      case WireSlot::top:
        stack.push_back({object ? WireCtx::frame_obj : WireCtx::frame_arr});
        return true;
      case WireSlot::row_element:
        start_row();
        stack.push_back({object ? WireCtx::row_obj : WireCtx::row_arr});
        return true;
      case WireSlot::row_field:
        row().fields[static_cast<size_t>(t.field)] = tape::RowOther{};
        ++skip_depth;
        return true;
      case WireSlot::frame_field:
        if (t.field == 0 && !object) {
          stack.push_back({WireCtx::rows});
          return true;
        }
        return type_error(ec, object ? "map" : "sequence", t.field);
    }
    return false;
  }
  bool end_container(boost::json::error_code&) {
    if (skip_depth > 0) {
      --skip_depth;
      return true;
    }
    const WireCtx kind = stack.back().kind;
    stack.pop_back();
    if (prints && (kind == WireCtx::row_obj || kind == WireCtx::row_arr)) end_row();
    return true;
  }
  bool on_array_begin(boost::json::error_code& ec) { return begin_container(ec, false); }
  bool on_array_end(std::size_t, boost::json::error_code& ec) { return end_container(ec); }
  bool on_object_begin(boost::json::error_code& ec) { return begin_container(ec, true); }
  bool on_object_end(std::size_t, boost::json::error_code& ec) { return end_container(ec); }

  bool on_string_part(boost::json::string_view s, std::size_t, boost::json::error_code&) {
    if (skip_depth == 0) text.append(s.data(), s.size());
    return true;
  }
  bool on_string(boost::json::string_view s, std::size_t, boost::json::error_code& ec) {
    if (skip_depth > 0) return true;
    // A string sent whole is used in place; one sent in parts was gathered in `text`.
    std::string_view value(s.data(), s.size());
    if (!text.empty()) {
      text.append(s.data(), s.size());
      value = text;
    }
    const bool ok = scalar(
        ec, "string", [&](size_t f) { set_text(f, value); }, &WireHandler::frame_other);
    text.clear();
    return ok;
  }
  bool on_key_part(boost::json::string_view s, std::size_t, boost::json::error_code&) {
    if (skip_depth == 0) text.append(s.data(), s.size());
    return true;
  }
  bool on_key(boost::json::string_view s, std::size_t, boost::json::error_code& ec) {
    if (skip_depth > 0) return true;
    // A key sent whole is matched in place; one sent in parts was gathered in `text`.
    std::string_view key(s.data(), s.size());
    if (!text.empty()) {
      text.append(s.data(), s.size());
      key = text;
    }
    WireLevel& l = stack.back();
    l.field = -1;
    if (l.kind == WireCtx::frame_obj) {
      for (int i = 0; i < 6; ++i)
        if (key == kWireFields[i]) {
          l.field = i;
          break;
        }
    } else {
      l.field = wire_row_field(key);
    }
    if (l.field >= 0) {
      if (l.seen & (1u << l.field)) {
        std::string why = fmt::format("duplicate field `{}`", key);
        text.clear();
        return fail(ec, std::move(why));
      }
      l.seen |= 1u << l.field;
    }
    text.clear();
    return true;
  }
  bool on_number_part(boost::json::string_view, boost::json::error_code&) { return true; }

  bool frame_other(int field, boost::json::error_code& ec) { return type_error(ec, "string", field); }
  bool frame_null(int field, boost::json::error_code& ec) {
    if (field == 2 || field == 3 || field == 5) return true;  // resumed, head_n, min_premium
    return type_error(ec, "null", field);
  }
  bool frame_bool_value = false;
  bool frame_bool(int field, boost::json::error_code& ec) {
    if (field == 1) {
      frame.snapshot = frame_bool_value;
      return true;
    }
    if (field == 2) {
      frame.resumed = frame_bool_value;
      return true;
    }
    return type_error(ec, "boolean", field);
  }
  int64_t frame_int = 0;
  uint64_t frame_uint = 0;
  double frame_double = 0;
  enum class NumKind { neg, nonneg, flt } frame_num = NumKind::nonneg;
  bool frame_number(int field, boost::json::error_code& ec) {
    if (field == 5) {
      frame.min_premium = frame_num == NumKind::neg      ? static_cast<double>(frame_int)
                          : frame_num == NumKind::nonneg ? static_cast<double>(frame_uint)
                                                         : frame_double;
      return true;
    }
    if ((field == 3 || field == 4) && frame_num == NumKind::nonneg) {
      if (field == 3)
        frame.head_n = frame_uint;
      else
        frame.skipped = frame_uint;
      return true;
    }
    return type_error(ec, frame_num == NumKind::neg ? "negative integer" : frame_num == NumKind::flt ? "floating point" : "integer", field);
  }

  bool on_int64(int64_t i, boost::json::string_view, boost::json::error_code& ec) {
    if (i < 0) {
      frame_num = NumKind::neg;
      frame_int = i;
      return scalar(
          ec, "integer", [&](size_t f) { row().fields[f] = i; }, &WireHandler::frame_number);
    }
    frame_num = NumKind::nonneg;
    frame_uint = static_cast<uint64_t>(i);
    return scalar(
        ec, "integer", [&](size_t f) { row().fields[f] = static_cast<uint64_t>(i); }, &WireHandler::frame_number);
  }
  bool on_uint64(uint64_t u, boost::json::string_view, boost::json::error_code& ec) {
    frame_num = NumKind::nonneg;
    frame_uint = u;
    return scalar(
        ec, "integer", [&](size_t f) { row().fields[f] = u; }, &WireHandler::frame_number);
  }
  bool on_double(double d, boost::json::string_view, boost::json::error_code& ec) {
    if (!std::isfinite(d)) return fail(ec, "number out of range");
    frame_num = NumKind::flt;
    frame_double = d;
    return scalar(
        ec, "floating point", [&](size_t f) { row().fields[f] = d; }, &WireHandler::frame_number);
  }
  bool on_bool(bool b, boost::json::error_code& ec) {
    frame_bool_value = b;
    return scalar(
        ec, "boolean", [&](size_t f) { row().fields[f] = tape::RowOther{}; }, &WireHandler::frame_bool);
  }
  bool on_null(boost::json::error_code& ec) {
    return scalar(
        ec, "null", [&](size_t f) { row().fields[f] = std::monostate{}; }, &WireHandler::frame_null);
  }
  bool on_comment_part(boost::json::string_view, boost::json::error_code&) { return true; }
  bool on_comment(boost::json::string_view, boost::json::error_code&) { return true; }
};

bool wire_only_space(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  return true;
}

Result<WireHandler> wire_parse(std::string_view text, bool row_only, PrintSlots* prints = nullptr) {
  boost::json::parse_options opt;
  opt.max_depth = 64;
  boost::json::basic_parser<WireHandler> p(opt);
  p.handler().row_only = row_only;
  p.handler().prints = prints;
  boost::json::error_code ec;
  const size_t used = p.write_some(false, text.data(), text.size(), ec);
  if (ec) {
    std::string why = !p.handler().error.empty() ? p.handler().error : ec.message();
    return fail(why, ErrorKind::parse);
  }
  if (!wire_only_space(text.substr(used))) return fail("trailing characters", ErrorKind::parse);
  return std::move(p.handler());
}

// The usual shape of a tape message, read without the general parser: one
// object of the six frame keys (others only with plain values), its "rows" an
// array of flat row objects, texts without escapes or bytes outside printable
// ASCII, and numbers whose value a double holds exactly as the general parser
// computes it. Anything else makes the reader give up, and the message is read
// again the general way: both readings agree wherever this one finishes.
class QuickFrameReader {
 public:
  explicit QuickFrameReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  bool read(DecodedTapeFrame& out, PrintSlots& slots) {
    skip_space();
    if (!take('{')) return false;
    uint32_t seen = 0;
    skip_space();
    if (!take('}')) {
      for (;;) {
        const std::string_view key = member_key();
        if (!key.data()) return false;
        int field = -1;
        for (int i = 0; i < 6; ++i)
          if (key == kWireFields[i]) field = i;
        if (field >= 0) {
          if (seen & (1u << field)) return false;
          seen |= 1u << field;
        }
        if (!frame_value(field, out, slots)) return false;
        skip_space();
        if (take(',')) continue;
        if (take('}')) break;
        return false;
      }
    }
    skip_space();
    return p_ == end_;
  }

 private:
  const char* p_;
  const char* end_;
  // The key met at each place of the last row, and its field: rows of one
  // message nearly always list their keys alike.
  struct KnownKey {
    std::string_view name;
    int field = -1;
  };
  std::array<KnownKey, 24> known_{};

  // Equal texts, for the short keys of a row without a library call.
  static bool same_text(std::string_view a, std::string_view b) {
    const size_t n = a.size();
    if (n != b.size()) return false;
    if (n > 16) return a == b;
    auto load = [](const char* p, size_t k) {
      uint64_t w = 0;
      std::memcpy(&w, p, k);
      return w;
    };
    if (n >= 8)
      return load(a.data(), 8) == load(b.data(), 8) && load(a.data() + n - 8, 8) == load(b.data() + n - 8, 8);
    for (size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }

  int row_field_at(size_t position, std::string_view key) {
    if (position >= known_.size()) return wire_row_field(key);
    KnownKey& k = known_[position];
    if (!same_text(key, k.name)) k = {key, wire_row_field(key)};
    return k.field;
  }

  static bool digit(char c) { return c >= '0' && c <= '9'; }
  void skip_space() {
    if (p_ < end_ && static_cast<unsigned char>(*p_) > ' ') return;
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  bool take(char c) {
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }
  bool word(std::string_view w) {
    if (static_cast<size_t>(end_ - p_) < w.size() || std::string_view(p_, w.size()) != w) return false;
    p_ += w.size();
    return true;
  }

  // A text of printable ASCII only: its bytes are its value. Eight bytes are
  // looked at a time: the lowest flagged byte of a word is always a true one
  // (the borrow that may flag a higher byte starts at a flagged byte).
  std::string_view string() {
    if (!take('"')) return {};
    const char* start = p_;
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    while (end_ - p_ >= 8) {
      uint64_t w;
      std::memcpy(&w, p_, 8);
      const uint64_t quote = w ^ (kOnes * '"'), slash = w ^ (kOnes * '\\');
      const uint64_t flagged = (((quote - kOnes) & ~quote) | ((slash - kOnes) & ~slash) |
                                ((w - kOnes * 0x20) & ~w) | w) &
                               kHigh;
      if (flagged == 0) {
        p_ += 8;
        continue;
      }
      p_ += std::countr_zero(flagged) / 8;
      break;
    }
    while (p_ < end_) {
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return std::string_view(start, static_cast<size_t>(p_ - 1 - start));
      }
      if (c < 0x20 || c >= 0x80 || c == '\\') return {};
      ++p_;
    }
    return {};
  }

  // A member's key through its colon and the space after it; no text (a
  // null view) when the member is not of that shape.
  std::string_view member_key() {
    skip_space();
    const std::string_view key = string();
    if (!key.data()) return {};
    skip_space();
    if (!take(':')) return {};
    skip_space();
    return key;
  }

  // A number the general parser would give as this same value: integers of
  // up to 18 digits, and decimals of up to 15 digits whose power of ten is
  // within 10^±22, which it computes as one exact product or quotient.
  bool number(tape::RowValueRef& out) {
    static constexpr double kPow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const bool negative = take('-');
    if (p_ == end_ || !digit(*p_)) return false;
    uint64_t mantissa = 0;
    int digits = 0;
    if (*p_ == '0') {
      ++p_;
      if (p_ < end_ && digit(*p_)) return false;
    } else {
      while (p_ < end_ && digit(*p_)) {
        if (++digits > 18) return false;
        mantissa = mantissa * 10 + static_cast<uint64_t>(*p_++ - '0');
      }
    }
    bool decimal = false;
    int exponent = 0;
    if (p_ < end_ && *p_ == '.') {
      ++p_;
      decimal = true;
      if (p_ == end_ || !digit(*p_)) return false;
      while (p_ < end_ && digit(*p_)) {
        if (++digits > 18) return false;
        mantissa = mantissa * 10 + static_cast<uint64_t>(*p_++ - '0');
        --exponent;
      }
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      decimal = true;
      bool down = false;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) down = *p_++ == '-';
      if (p_ == end_ || !digit(*p_)) return false;
      int e = 0;
      while (p_ < end_ && digit(*p_)) {
        if (e > 100) return false;
        e = e * 10 + (*p_++ - '0');
      }
      exponent += down ? -e : e;
    }
    if (!decimal) {
      if (negative && mantissa != 0)
        out = -static_cast<int64_t>(mantissa);
      else
        out = mantissa;
      return true;
    }
    if (digits > 15 || exponent < -22 || exponent > 22) return false;
    double x = static_cast<double>(mantissa);
    if (negative) x = -x;
    out = exponent < 0 ? x / kPow10[-exponent] : x * kPow10[exponent];
    return true;
  }

  // A plain value: text, number, true, false or null.
  bool plain(tape::RowValueRef& out) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '"': {
        const std::string_view t = string();
        if (!t.data()) return false;
        out = t;
        return true;
      }
      case 't':
        out = tape::RowOther{};
        return word("true");
      case 'f':
        out = tape::RowOther{};
        return word("false");
      case 'n':
        out = std::monostate{};
        return word("null");
      default:
        return number(out);
    }
  }

  bool frame_value(int field, DecodedTapeFrame& out, PrintSlots& slots) {
    tape::BatchInfo& info = out.info;
    if (field == 0) return rows(out, slots);
    if (field == 1 || field == 2) {
      bool b = false;
      if (word("true"))
        b = true;
      else if (!word("false"))
        return field == 2 && word("null");
      if (field == 1)
        info.snapshot = b;
      else
        info.resumed = b;
      return true;
    }
    if ((field == 3 || field == 5) && word("null")) return true;
    tape::RowValueRef v;
    if (!plain(v)) return false;
    if (field == 5) {
      if (auto* i = std::get_if<int64_t>(&v))
        info.min_premium = static_cast<double>(*i);
      else if (auto* u = std::get_if<uint64_t>(&v))
        info.min_premium = static_cast<double>(*u);
      else if (auto* d = std::get_if<double>(&v))
        info.min_premium = *d;
      else
        return false;
      return true;
    }
    if (field == 3 || field == 4) {
      auto* u = std::get_if<uint64_t>(&v);
      if (!u) return false;
      if (field == 3)
        info.head_n = *u;
      else
        info.skipped = *u;
    }
    return true;  // an unknown key's plain value
  }

  bool rows(DecodedTapeFrame& out, PrintSlots& slots) {
    if (!take('[')) return false;
    skip_space();
    if (take(']')) return true;
    tape::RawRowRef row;
    for (;;) {
      skip_space();
      if (!take('{')) return false;
      row.fields.fill(std::monostate{});
      if (!row_fields(row)) return false;
      if (!tape::raw_row_to_print_into(row, slots.next())) {
        --slots.used;
        ++out.refused;
      }
      skip_space();
      if (take(',')) continue;
      if (take(']')) return true;
      return false;
    }
  }

  // The keys and values of a row after its opening brace, through its close.
  bool row_fields(tape::RawRowRef& row) {
    skip_space();
    if (take('}')) return true;
    uint32_t seen = 0;
    size_t position = 0;
    for (;;) {
      const std::string_view key = member_key();
      if (!key.data()) return false;
      // The value goes straight to its field: read back through a copy, the
      // parts just stored would stall the load.
      if (const int field = row_field_at(position++, key); field >= 0) {
        if (seen & (1u << field)) return false;
        seen |= 1u << field;
        if (!plain(row.fields[static_cast<size_t>(field)])) return false;
      } else {
        tape::RowValueRef ignored;
        if (!plain(ignored)) return false;
      }
      skip_space();
      if (take(',')) continue;
      return take('}');
    }
  }
};

bool quick_tape_frame(std::string_view text, DecodedTapeFrame& out, PrintSlots& slots) {
  return QuickFrameReader(text).read(out, slots);
}

}  // namespace

Result<WireFrame> read_wire_frame(std::string_view text) {
  auto h = wire_parse(text, false);
  if (!h) return tl::unexpected(h.error());
  return std::move(h->frame);
}

Result<RawRow> read_raw_row_text(std::string_view text) {
  auto h = wire_parse(text, true);
  if (!h) return tl::unexpected(h.error());
  if (h->frame.rows.empty()) return RawRow{};
  return std::move(h->frame.rows.front());
}

FeedResult<DecodedTapeFrame> decode_json_tape_frame(std::string_view text) {
  DecodedTapeFrame out;
  auto r = decode_json_tape_frame_into(text, out);
  if (!r) return tl::unexpected(r.error());
  return out;
}

namespace {

FeedResult<void> json_tape_frame_rows(std::string_view text, DecodedTapeFrame& out, PrintSlots& slots) {
  out.info = {};
  out.refused = 0;
  // A print row takes a few hundred bytes of text: room for most frames'
  // prints at once, without the moves of a growing list.
  slots.reserve(text.size() / 256);
  if (quick_tape_frame(text, out, slots)) return {};
  slots.used = 0;
  out.info = {};
  out.refused = 0;

  auto typed = wire_parse(text, false, &slots);
  if (typed) {
    const WireFrame& f = typed->frame;
    out.info = tape::BatchInfo{f.head_n, f.min_premium, f.skipped, f.snapshot, f.resumed};
    out.refused = typed->refused;
    return {};
  }
  slots.used = 0;
  boost::json::error_code ec;
  boost::json::value v = boost::json::parse(text, ec);
  if (ec || !v.is_object()) return feed_fail("not a tape frame");
  const boost::json::object& o = v.get_object();
  auto rows = o.find("rows");
  if (rows == o.end() || !rows->value().is_array()) return feed_fail("not a tape frame");
  for (const auto& el : rows->value().get_array()) {
    if (!el.is_object()) continue;
    const RawRow row = tape::read_raw_print_row(el);
    if (!tape::raw_row_to_print_into(tape::raw_row_ref(row), slots.next())) {
      --slots.used;
      ++out.refused;
    }
  }
  auto nonneg = [&](const char* k) -> std::optional<uint64_t> {
    auto it = o.find(k);
    if (it == o.end()) return std::nullopt;
    if (it->value().is_uint64()) return it->value().get_uint64();
    if (it->value().is_int64() && it->value().get_int64() >= 0)
      return static_cast<uint64_t>(it->value().get_int64());
    return std::nullopt;
  };
  if (auto it = o.find("snapshot"); it != o.end() && it->value().is_bool())
    out.info.snapshot = it->value().get_bool();
  if (auto it = o.find("resumed"); it != o.end() && it->value().is_bool())
    out.info.resumed = it->value().get_bool();
  out.info.head_n = nonneg("head_n");
  out.info.skipped = nonneg("skipped").value_or(0);
  if (auto it = o.find("min_premium"); it != o.end() && it->value().is_number())
    out.info.min_premium = it->value().to_number<double>();
  return {};
}

}  // namespace

FeedResult<void> decode_json_tape_frame_into(std::string_view text, DecodedTapeFrame& out) {
  // The last message's prints are overwritten in place: their texts keep their room.
  PrintSlots slots{out.prints, out.spare};
  auto r = json_tape_frame_rows(text, out, slots);
  if (!r) {
    slots.used = 0;
    out.info = {};
    out.refused = 0;
  }
  slots.finish();
  return r;
}

}  // namespace kova::feed
