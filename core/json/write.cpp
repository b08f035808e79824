#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/string.hpp>
#include <boost/json/value.hpp>

#include "core/json/escape_table.h"
#include "core/json/json.h"

namespace kova::json {
namespace json_writer_detail {

// The shortest round-trip digits of a value and its decimal exponent:
// value = 0.d1d2d3... x 10^(exponent + 1), i.e. d1.d2d3... x 10^exponent.
struct ShortestDigits {
  char digits[24];
  int count = 0;
  int exponent = 0;
  bool negative = false;
};

// Splits std::to_chars' shortest scientific text ("-1.2345e+06") into parts.
inline ShortestDigits split_scientific(const char* first, const char* last) {
  ShortestDigits s;
  const char* p = first;
  if (*p == '-') {
    s.negative = true;
    ++p;
  }
  for (; p != last && *p != 'e'; ++p)
    if (*p != '.') s.digits[s.count++] = *p;
  // The exponent after 'e' always carries a sign in to_chars' output.
  ++p;
  const bool exp_negative = *p == '-';
  ++p;
  int e = 0;
  for (; p != last; ++p) e = e * 10 + (*p - '0');
  s.exponent = exp_negative ? -e : e;
  return s;
}

template <class F>
ShortestDigits shortest_digits(F v) {
  char buf[48];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  return split_scientific(buf, r.ptr);
}

enum class Notation { json, plain };

inline void append_zeros(std::string& out, int n) {
  if (n > 0) out.append(static_cast<std::size_t>(n), '0');
}

inline void layout_digits(std::string& out, const ShortestDigits& s, Notation notation) {
  if (s.negative) out.push_back('-');
  const int e = s.exponent;
  const bool plain = notation == Notation::plain || (e >= -5 && e <= 15);
  if (plain) {
    if (e >= 0) {
      const int int_digits = e + 1;
      if (s.count <= int_digits) {
        out.append(s.digits, static_cast<std::size_t>(s.count));
        append_zeros(out, int_digits - s.count);
        if (notation == Notation::json) out.append(".0");
      } else {
        out.append(s.digits, static_cast<std::size_t>(int_digits));
        out.push_back('.');
        out.append(s.digits + int_digits, static_cast<std::size_t>(s.count - int_digits));
      }
    } else {
      out.append("0.");
      append_zeros(out, -e - 1);
      out.append(s.digits, static_cast<std::size_t>(s.count));
    }
    return;
  }
  out.push_back(s.digits[0]);
  if (s.count > 1) {
    out.push_back('.');
    out.append(s.digits + 1, static_cast<std::size_t>(s.count - 1));
  }
  out.push_back('e');
  char buf[8];
  auto r = std::to_chars(buf, buf + sizeof buf, e);
  out.append(buf, r.ptr);
}

inline bool zero_or_not_finite(std::string& out, double d) {
  if (!std::isfinite(d)) {
    out.append("null");
    return true;
  }
  if (d == 0) {
    out.append(std::signbit(d) ? "-0.0" : "0.0");
    return true;
  }
  return false;
}

struct Writer {
  std::string& out;
  WriteOptions options;
  bool pretty;
  std::vector<const boost::json::key_value_pair*> members;  // sorting scratch, used as a stack

  void newline(int indent) {
    out.push_back('\n');
    out.append(static_cast<std::size_t>(indent) * 2, ' ');
  }

  void value(const boost::json::value& v, int indent) {
    switch (v.kind()) {
      case boost::json::kind::null:
        out.append("null");
        return;
      case boost::json::kind::bool_:
        out.append(v.get_bool() ? "true" : "false");
        return;
      case boost::json::kind::int64:
        append_int(out, v.get_int64());
        return;
      case boost::json::kind::uint64:
        append_uint(out, v.get_uint64());
        return;
      case boost::json::kind::double_:
        append_double(out, v.get_double());
        return;
      case boost::json::kind::string: {
        const boost::json::string& s = v.get_string();
        append_quoted(out, std::string_view(s.data(), s.size()));
        return;
      }
      case boost::json::kind::array:
        array(v.get_array(), indent);
        return;
      case boost::json::kind::object:
        object(v.get_object(), indent);
        return;
    }
  }

  void array(const boost::json::array& a, int indent) {
    out.push_back('[');
    bool first = true;
    for (const boost::json::value& item : a) {
      if (!first) out.push_back(',');
      first = false;
      if (pretty) newline(indent + 1);
      value(item, indent + 1);
    }
    if (pretty && !a.empty()) newline(indent);
    out.push_back(']');
  }

  void member(const boost::json::key_value_pair& kv, bool first, int indent) {
    if (!first) out.push_back(',');
    if (pretty) newline(indent + 1);
    append_quoted(out, std::string_view(kv.key().data(), kv.key().size()));
    out.push_back(':');
    if (pretty) out.push_back(' ');
    value(kv.value(), indent + 1);
  }

  void object(const boost::json::object& o, int indent) {
    out.push_back('{');
    if (options.key_order == KeyOrder::insertion || o.size() < 2) {
      bool first = true;
      for (const boost::json::key_value_pair& kv : o) {
        member(kv, first, indent);
        first = false;
      }
    } else {
      // Children push onto the same scratch stack, so walk it by index.
      const std::size_t base = members.size();
      for (const boost::json::key_value_pair& kv : o) members.push_back(&kv);
      std::sort(members.begin() + static_cast<std::ptrdiff_t>(base), members.end(),
                [](const boost::json::key_value_pair* a, const boost::json::key_value_pair* b) {
                  return a->key() < b->key();
                });
      for (std::size_t i = base, n = base + o.size(); i < n; ++i)
        member(*members[i], i == base, indent);
      members.resize(base);
    }
    if (pretty && !o.empty()) newline(indent);
    out.push_back('}');
  }
};

}  // namespace json_writer_detail

void append_int(std::string& out, std::int64_t i) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, i);
  out.append(buf, r.ptr);
}

void append_uint(std::string& out, std::uint64_t u) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, u);
  out.append(buf, r.ptr);
}

void append_double(std::string& out, double d) {
  if (json_writer_detail::zero_or_not_finite(out, d)) return;
  json_writer_detail::layout_digits(out, json_writer_detail::shortest_digits(d),
                                    json_writer_detail::Notation::json);
}

std::string format_double(double d) {
  std::string out;
  append_double(out, d);
  return out;
}

std::string format_float32(float f) {
  std::string out;
  if (json_writer_detail::zero_or_not_finite(out, f)) return out;
  json_writer_detail::layout_digits(out, json_writer_detail::shortest_digits(f),
                                    json_writer_detail::Notation::json);
  return out;
}

double from_float32(float f) {
  if (!std::isfinite(f) || f == 0) return static_cast<double>(f);
  char buf[48];
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  double d = 0;
  std::from_chars(buf, r.ptr, d);
  return d;
}

std::string format_double_plain(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  if (d == 0) return std::signbit(d) ? "-0" : "0";
  std::string out;
  json_writer_detail::layout_digits(out, json_writer_detail::shortest_digits(d),
                                    json_writer_detail::Notation::plain);
  return out;
}

void append_quoted(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t run = 0;  // start of the pending unescaped run
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.data() + run, i - run);
    run = i + 1;
    namespace table = escape_table_detail;
    if (const std::size_t e = table::kEscapedChars.find(static_cast<char>(c));
        e != std::string_view::npos) {
      out.push_back('\\');
      out.push_back(table::kEscapeLetters[e]);
    } else {
      const char esc[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      out.append(esc, 6);
    }
  }
  out.append(s.data() + run, s.size() - run);
  out.push_back('"');
}

std::vector<const boost::json::key_value_pair*> members_in_key_order(const boost::json::object& o) {
  std::vector<const boost::json::key_value_pair*> out;
  out.reserve(o.size());
  for (const boost::json::key_value_pair& kv : o) out.push_back(&kv);
  std::sort(out.begin(), out.end(),
            [](const boost::json::key_value_pair* a, const boost::json::key_value_pair* b) {
              return a->key() < b->key();
            });
  return out;
}

void write_to(std::string& out, const boost::json::value& v, WriteOptions options) {
  json_writer_detail::Writer w{out, options, false, {}};
  w.value(v, 0);
}

void write_pretty_to(std::string& out, const boost::json::value& v, WriteOptions options) {
  json_writer_detail::Writer w{out, options, true, {}};
  w.value(v, 0);
}

std::string write(const boost::json::value& v, WriteOptions options) {
  std::string out;
  write_to(out, v, options);
  return out;
}

std::string write_pretty(const boost::json::value& v, WriteOptions options) {
  std::string out;
  write_pretty_to(out, v, options);
  return out;
}

}  // namespace kova::json

namespace kova::json {

namespace {

std::size_t compact_quoted_size(std::string_view s) {
  std::size_t n = 2;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c != '"' && c != '\\') {
      ++n;
    } else if (escape_table_detail::kEscapedChars.find(ch) != std::string_view::npos) {
      n += 2;
    } else {
      n += 6;
    }
  }
  return n;
}

}  // namespace

std::size_t compact_size(const boost::json::value& root, std::size_t stop_above) {
  // Each frame is a container being walked: the next element or member to
  // visit. Brackets, commas, keys and colons are counted when a frame opens.
  struct Frame {
    const boost::json::value* array_items = nullptr;
    const boost::json::key_value_pair* members = nullptr;
    std::size_t next = 0;
    std::size_t size = 0;
  };
  std::vector<Frame> stack;
  std::size_t total = 0;
  std::string scratch;
  const boost::json::value* v = &root;
  for (;;) {
    if (v != nullptr) {
      switch (v->kind()) {
        case boost::json::kind::null:
          total += 4;
          break;
        case boost::json::kind::bool_:
          total += v->get_bool() ? 4 : 5;
          break;
        case boost::json::kind::int64:
        case boost::json::kind::uint64:
        case boost::json::kind::double_:
          scratch.clear();
          if (v->is_int64()) append_int(scratch, v->get_int64());
          else if (v->is_uint64()) append_uint(scratch, v->get_uint64());
          else append_double(scratch, v->get_double());
          total += scratch.size();
          break;
        case boost::json::kind::string: {
          const boost::json::string& s = v->get_string();
          total += compact_quoted_size(std::string_view(s.data(), s.size()));
          break;
        }
        case boost::json::kind::array: {
          const boost::json::array& a = v->get_array();
          // Brackets and the commas between the elements.
          total += 2 + (a.empty() ? 0 : a.size() - 1);
          stack.push_back({a.data(), nullptr, 0, a.size()});
          break;
        }
        case boost::json::kind::object: {
          const boost::json::object& o = v->get_object();
          total += 2 + (o.empty() ? 0 : o.size() - 1);
          stack.push_back({nullptr, o.begin(), 0, o.size()});
          break;
        }
      }
      v = nullptr;
    }
    if (total > stop_above) return total;
    while (!stack.empty() && stack.back().next == stack.back().size) stack.pop_back();
    if (stack.empty()) return total;
    Frame& top = stack.back();
    const std::size_t i = top.next++;
    if (top.array_items != nullptr) {
      v = &top.array_items[i];
    } else {
      const boost::json::key_value_pair& kv = top.members[i];
      total += compact_quoted_size(std::string_view(kv.key().data(), kv.key().size())) + 1;
      v = &kv.value();
    }
  }
}

}  // namespace kova::json
