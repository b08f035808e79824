#pragma once
// The one JSON reader and the one JSON writer of the program.
//
// Documents are boost::json::value. Every settings file and every peer format
// is read with parse_strict, and every JSON text the program writes comes from
// write or write_pretty, so numbers and key order are the same everywhere.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include "platform/error.h"

namespace kova::json {

// Limits of one strict reading.
struct Limits {
  // Deepest nesting of arrays and objects; the top-level container is depth 1.
  // Values above 1024 are treated as 1024 (the reader is recursive).
  std::size_t max_depth = 64;
  // Longest document in bytes; 0 means no limit.
  std::size_t max_bytes = 0;
  // A key given twice in one object: refused (the default), or the last
  // value given is kept and the earlier ones are dropped.
  enum class RepeatedKeys { refuse, keep_last };
  RepeatedKeys repeated_keys = RepeatedKeys::refuse;
};

// Reads exactly one JSON document (RFC 8259), with white space around it.
//
// Errors (kind ErrorKind::parse) are short lower-case texts with the 0-based
// byte offset where the fault was seen, for example:
//   repeated key "a" at byte 7        (a key given twice in one object)
//   text after the document at byte 4
//   bad UTF-8 at byte 3               (overlong forms, encoded surrogates and
//                                      code points above U+10FFFF included)
//   lone surrogate escape at byte 2   (\uD800 without its low half, or \uDC00)
//   nesting deeper than 64 at byte 64
//   number out of range at byte 0     (a float beyond the double range)
//   unexpected end of input at byte 5
// A byte-order mark is not accepted.
//
// Numbers: a number without fraction or exponent is an int64 when negative and
// it fits, else a uint64 when it fits in int64 or uint64 (non-negative numbers
// that fit int64 are stored as int64), else a double. Other numbers are read
// exactly (correctly rounded) as double; a float too small for a double reads
// as a signed zero. Thread-safe; the cost is linear in the input.
Result<boost::json::value> parse_strict(std::string_view text, Limits limits = {});

// Order of object members in written text.
enum class KeyOrder {
  sorted,     // ascending byte order of the keys (the default everywhere)
  insertion,  // the order the members were inserted in
};

struct WriteOptions {
  KeyOrder key_order = KeyOrder::sorted;
};

// Compact JSON text: no white space. Integers are written as integers, doubles
// as format_double (non-finite as null), strings with the short JSON escapes
// for quote, backslash, \b, \f, \n, \r and \t, other control characters as
// \u00XX, and UTF-8 kept as is.
std::string write(const boost::json::value& v, WriteOptions options = {});

// The same with one member or element per line, two spaces of indent per level,
// ": " after each key, empty containers as {} and [], and no final line break.
std::string write_pretty(const boost::json::value& v, WriteOptions options = {});

// The length in bytes of write(v) (compact, any key order gives the same
// length), counted without building the text. Counting stops as soon as the
// length passes stop_above; the result is then some number above stop_above.
// Iterative: any nesting depth is safe.
std::size_t compact_size(const boost::json::value& v, std::size_t stop_above = SIZE_MAX);

// Appending forms of the two writers.
void write_to(std::string& out, const boost::json::value& v, WriteOptions options = {});
void write_pretty_to(std::string& out, const boost::json::value& v, WriteOptions options = {});

// A double in the shortest text that reads back to the same double: plain
// notation when 1e-5 <= |d| < 1e16 (whole values get ".0": 2.0, 1000.0,
// 0.00001), otherwise one digit, an optional fraction and "e" with the exponent
// without "+" or leading zeros (1e16, 1.5e-7). Zero is 0.0 (-0.0 for negative
// zero). Not finite: "null".
std::string format_double(double d);
void append_double(std::string& out, double d);

// A 32-bit float written from its own value in the same form, so that 0.58f is
// written 0.58 (not 0.5799999833106995).
std::string format_float32(float f);

// The double nearest to the float's shortest decimal text: a value that
// format_double then writes as format_float32 writes the float. Use it to put
// a 32-bit float field into a document. Not finite: returned unchanged.
double from_float32(float f);

// A double in plain decimal notation, never with an exponent: whole values
// without a decimal point ("5000"), others in the shortest text that reads
// back to the same double ("12.5", "0.0000001"). Not finite: "NaN", "inf",
// "-inf".
std::string format_double_plain(double d);

// The members of an object in ascending byte order of their keys (the order
// in which the program's JSON objects are visited and written). Pointers into
// `o`, valid while it is alive and unchanged.
std::vector<const boost::json::key_value_pair*> members_in_key_order(const boost::json::object& o);

// Integers in decimal.
void append_int(std::string& out, std::int64_t i);
void append_uint(std::string& out, std::uint64_t u);

// Appends s as a quoted JSON string with the escapes described at write().
void append_quoted(std::string& out, std::string_view s);

}  // namespace kova::json
