#include "core/feed/wire_frame.h"

#include <boost/json.hpp>
#include <boost/json/basic_parser_impl.hpp>

#include <fmt/format.h>

#include <array>
#include <cmath>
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
  DecodedTapeFrame* prints = nullptr;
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
    if (auto p = tape::raw_row_to_print(current))
      prints->prints.push_back(std::move(*p));
    else
      ++prints->refused;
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

Result<WireHandler> wire_parse(std::string_view text, bool row_only, DecodedTapeFrame* prints = nullptr) {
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
  // A print row takes a few hundred bytes of text: room for most frames'
  // prints at once, without the moves of a growing list.
  out.prints.reserve(text.size() / 256);
  auto typed = wire_parse(text, false, &out);
  if (typed) {
    const WireFrame& f = typed->frame;
    out.info = tape::BatchInfo{f.head_n, f.min_premium, f.skipped, f.snapshot, f.resumed};
    return out;
  }
  out = DecodedTapeFrame{};
  boost::json::error_code ec;
  boost::json::value v = boost::json::parse(text, ec);
  if (ec || !v.is_object()) return feed_fail("not a tape frame");
  const boost::json::object& o = v.get_object();
  auto rows = o.find("rows");
  if (rows == o.end() || !rows->value().is_array()) return feed_fail("not a tape frame");
  for (const auto& el : rows->value().get_array()) {
    if (!el.is_object()) continue;
    if (auto p = tape::raw_row_to_print(tape::read_raw_print_row(el)))
      out.prints.push_back(std::move(*p));
    else
      ++out.refused;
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
  return out;
}

}  // namespace kova::feed
